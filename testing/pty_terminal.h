// A terminal emulator (libvterm) on a pseudo-terminal, for end-to-end tests of the
// full-screen programs.
//
// Usage:
//   setup_testing::PtyTerminal t;
//   std::string error;
//   ASSERT_TRUE(t.Start({.argv = {BRIMVALE_BINARY_DIR "/bh_setup"}, .term = "xterm-256color",
//                        .cwd = dir}, error)) << error;
//   ASSERT_TRUE(t.WaitForText(3, 10, "Board software")) << t.ScreenText();
//   t.SendKey("Down");                       // named key, encoded as xterm would send it
//   ASSERT_TRUE(t.WaitFor([&] { return t.Cursor().row == 5; }));
//   t.SendBytes("\x1b[1~");                  // any raw variant
//   EXPECT_EQ(t.Cell(5, 20).bg, 1);          // ANSI colour index; -1 for the default
//   t.SendKey("Escape"); t.SendBytes("Y");
//   setup_testing::ExitResult r = t.WaitExit();
//   EXPECT_TRUE(r.exited && r.code == 0);
//
// Rows and columns count from 1. The program sees LANG=C.UTF-8 unless env says otherwise.
// Send one key, then wait for its visible effect before the next: programs that discard
// type-ahead (WaitKey) lose keys sent back to back. Every Wait* pumps the program's output
// into the emulator and gives up after its time limit (returning false), never hangs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace setup_testing {

struct PtyOptions {
  std::vector<std::string> argv;        // argv[0] is the program path
  std::string term = "xterm-256color";  // TERM of the program
  std::string cwd;                      // working folder; empty: unchanged
  int rows = 25;
  int cols = 80;
  std::vector<std::string> env;  // "NAME=value" to set, "NAME" alone to remove
};

struct CellInfo {
  std::string text;  // UTF-8 of the cell's character; " " for an empty cell
  int fg = -1;       // palette index 0..255, -1 for the terminal's default colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

enum class CursorShape { kUnknown, kBlock, kUnderline, kBar };

struct CursorInfo {
  int row = 1;
  int col = 1;
  bool visible = true;
  CursorShape shape = CursorShape::kBlock;
};

// How many bytes at the start of `bytes` are whole UTF-8 characters (or bytes that cannot
// start one): all but a last character whose lead byte promises more bytes than follow it.
std::size_t WholeUtf8Length(std::string_view bytes);

struct ExitResult {
  bool exited = false;  // false: still running at the time limit (or not started)
  int code = -1;        // exit status when it exited normally
  int signal = 0;       // signal number when a signal ended it
};

class PtyTerminal {
 public:
  PtyTerminal();
  ~PtyTerminal();  // kills and reaps a program still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool Start(const PtyOptions& options, std::string& error);

  void SendBytes(std::string_view bytes);
  // Enter Tab Backspace Escape Up Down Left Right Home End PgUp PgDn Ins Del F1..F12,
  // "Alt+x" and "Ctrl+x" for a letter or digit x, or one UTF-8 character ("é").
  // Returns false for an unknown name (nothing sent).
  bool SendKey(std::string_view name);

  // Pumps output until pred() holds; false after timeout_ms.
  bool WaitFor(const std::function<bool()>& pred, int timeout_ms = 5000);
  // Text (UTF-8) starting at (row, col).
  bool WaitForText(int row, int col, std::string_view text, int timeout_ms = 5000);
  // Text anywhere on the screen.
  bool WaitForScreenText(std::string_view text, int timeout_ms = 5000);
  // Pumps until the program has written nothing for quiet_ms (for byte counts only).
  void WaitQuiet(int quiet_ms, int timeout_ms = 5000);
  // Pumps until the program has closed the terminal, then reaps it.
  ExitResult WaitExit(int timeout_ms = 5000);

  void Signal(int signal_number);
  // Resizes the emulator and the pseudo-terminal (the program gets SIGWINCH).
  void Resize(int rows, int cols);

  CellInfo Cell(int row, int col) const;
  std::string RowText(int row) const;  // the whole row, trailing blanks kept
  std::string Text(int row, int col, int length) const;
  std::string ScreenText() const;  // every row, one per line (for failure messages)
  CursorInfo Cursor() const;
  bool AltScreen() const { return alt_screen_; }
  // The terminal modes as they are now. Only while something still has the terminal open:
  // the kernel resets them when the last program closes it, so to see what a program left
  // behind, run it under `sh -c 'prog; stty -a; sleep 5'` and read the output instead.
  bool Modes(termios& out) const;
  // Every byte the program has written so far.
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  bool Pump(int wait_ms);  // false once the program has closed the terminal

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int fd_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  ExitResult result_;
  int rows_ = 25;
  int cols_ = 80;
  CursorInfo cursor_;
  bool alt_screen_ = false;
  std::string output_;
  std::string unfinished_;  // the start of a UTF-8 character whose rest has not been read yet

  friend struct Callbacks;
};

}  // namespace setup_testing
