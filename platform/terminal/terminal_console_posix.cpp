#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/console/back_end.h"
#include "platform/console/keys.h"
#include "platform/terminal/terminal_render.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

// The fewest rows the picture is shown on: a 24-row terminal (a tmux pane under its status
// line, PuTTY's first window) shows 24 of its 25 rows, and moves to show the 25th when used.
constexpr int kLeastRows = kScreenRows - 1;

using SteadyClock = std::chrono::steady_clock;

struct TerminalConsole {
  int in = STDIN_FILENO;
  int out = STDOUT_FILENO;
  TermCaps caps;
  TermState shown;
  BackEndCore core;  // the last picture (redrawn after a resize) and the keys
  ScreenImage view;  // the picture moved up a row for a 24-row terminal
  RenderWork render;  // the renderer's working memory
  termios saved{};  // the modes the program found: given back on every way out and on a stop
  termios raw{};
  bool restored = true;
  bool hung_up = false;
  int rows = 0;
  int cols = 0;
  bool too_small = false;
  int message_rows = 0;  // rows used by the size message
  // The window size asked of the terminal at start, and the size it had: given back at the
  // end when the window still has the size asked for.
  bool size_asked = false;
  int asked_rows = 0, asked_cols = 0, old_rows = 0, old_cols = 0;
  // The clock stands still while the program is stopped or the picture cannot be shown, so
  // that no notice runs out unseen: `paused` is the time it stood still so far.
  bool suspended = false;
  bool clock_frozen = false;
  SteadyClock::time_point frozen_at;
  SteadyClock::duration paused{};
  std::vector<std::uint8_t> pending;
  std::vector<KeySequence> terminal_keys;
  SteadyClock::time_point start;
  std::string frame;
  std::string crash_reset;  // written from the abort handler: built in advance
};

// The one terminal of the program, at namespace scope because the signal handlers and the
// exit handler (atexit) must reach it to give the terminal back however the program ends;
// the flags are what the signal handlers may set, and the pipe wakes a wait for them.
TerminalConsole g_console;
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_suspend = 0;    // SIGTSTP: give the terminal back and stop
volatile sig_atomic_t g_continued = 0;  // SIGCONT: take the terminal again and redraw

void OnStopSignal(int sig) {
  if (g_stop_signal == 0) g_stop_signal = sig;
  int saved = errno;
  if (g_wake[1] >= 0) (void)!write(g_wake[1], "s", 1);
  errno = saved;
}

void OnResize(int) {
  g_resized = 1;
  int saved = errno;
  if (g_wake[1] >= 0) (void)!write(g_wake[1], "w", 1);
  errno = saved;
}

void OnSuspend(int) {
  g_suspend = 1;
  int saved = errno;
  if (g_wake[1] >= 0) (void)!write(g_wake[1], "z", 1);
  errno = saved;
}

void OnContinue(int) {
  g_continued = 1;
  int saved = errno;
  if (g_wake[1] >= 0) (void)!write(g_wake[1], "c", 1);
  errno = saved;
}

// A crash: put the terminal back as far as async-signal-safe calls allow, then die as before.
void OnCrash(int sig) {
  TerminalConsole& t = g_console;
  if (!t.restored) {
    tcsetattr(t.in, TCSAFLUSH, &t.saved);
    (void)!write(t.out, t.crash_reset.data(), t.crash_reset.size());
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void WriteAll(TerminalConsole& t, const std::string& data) {
  std::size_t at = 0;
  while (at < data.size() && !t.hung_up) {
    ssize_t n = write(t.out, data.data() + at, data.size() - at);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{t.out, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      t.hung_up = true;  // the terminal has gone away (SSH link dropped)
    }
  }
}

// The last row (1-based) holding a character or a coloured background, 0 when none does.
int LastVisibleRow(const TerminalConsole& t) {
  if (!t.core.have_image) return 0;
  for (int row = kScreenRows; row >= 1; --row)
    for (int col = 0; col < kScreenCols; ++col) {
      const platform::Cell& cell = t.core.image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col)];
      bool blank = cell.ch == 0x00 || cell.ch == 0x20 || cell.ch == 0xFF;
      if (!blank || (cell.attr & 0x70) != 0) return row;
    }
  return 0;
}

// The xterm window operation "resize the text area to rows x cols" (CSI 8 ; rows ; cols t).
std::string WindowSizeRequest(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

int ViewTop(const TerminalConsole& t);

// Gives the terminal back as the program found it. `leaving`: the program ends (not a stop),
// so a window size the program asked for goes back as well.
void Restore(TerminalConsole& t, bool leaving = true) {
  if (t.restored) return;
  t.restored = true;
  std::string s;
  s += t.caps.sgr0;
  if (!t.caps.se.empty())
    s += t.caps.se;
  else if (!t.caps.ss.empty())
    s += TerminfoParam(t.caps.ss, 0);
  s += t.caps.cnorm;
  s += t.caps.smam;
  // Below the last row that shows something, at the start of a line, so the prompt does
  // not cover the picture; on a cleared screen the prompt starts at the top, as after CLS.
  int last_row = t.too_small ? t.message_rows : LastVisibleRow(t) - (ViewTop(t) - 1);
  if (last_row > t.rows && t.rows > 0) last_row = t.rows;
  if (last_row < 1) {
    s += TerminfoParam(t.caps.cup, 0, 0);
  } else {
    s += TerminfoParam(t.caps.cup, last_row - 1, 0);
    s += "\r\n";
  }
  winsize ws{};
  if (leaving && t.size_asked && ioctl(t.out, TIOCGWINSZ, &ws) == 0 && ws.ws_row == t.asked_rows &&
      ws.ws_col == t.asked_cols)
    s += WindowSizeRequest(t.old_rows, t.old_cols);
  WriteAll(t, s);
  tcsetattr(t.in, TCSAFLUSH, &t.saved);
}

void RestoreAtExit() { Restore(g_console); }

bool ReadSize(TerminalConsole& t) {
  winsize ws{};
  if (ioctl(t.out, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    int lines = TerminfoNumber("lines"), columns = TerminfoNumber("cols");
    t.rows = lines > 0 ? lines : kScreenRows;
    t.cols = columns > 0 ? columns : kScreenCols;
    return false;
  }
  t.rows = ws.ws_row;
  t.cols = ws.ws_col;
  return true;
}

void ShowSizeMessage(TerminalConsole& t) {
  std::string s = t.caps.sgr0 + t.caps.clear;
  const std::string lines[] = {
      "Terminal is " + std::to_string(t.cols) + "x" + std::to_string(t.rows) + ";",
      "this program needs at least 80x24.",
      "Enlarge the window, or press Ctrl+C",
      "to leave (the settings are not saved).",
  };
  int row = 0;
  for (const std::string& line : lines) {
    if (row >= t.rows) break;
    s += TerminfoParam(t.caps.cup, row, 0);
    s += line.substr(0, static_cast<std::size_t>(t.cols));
    ++row;
  }
  t.message_rows = row;
  t.shown = TermState{};
  WriteAll(t, s);
}

// The clock stands still while the program is stopped or shows only the size message.
void UpdateClock(TerminalConsole& t) {
  const bool freeze = t.suspended || t.too_small;
  if (freeze == t.clock_frozen) return;
  const SteadyClock::time_point now = SteadyClock::now();
  if (freeze)
    t.frozen_at = now;
  else
    t.paused += now - t.frozen_at;
  t.clock_frozen = freeze;
}

// Microseconds of running clock since the start.
std::int64_t ElapsedMicros(const TerminalConsole& t) {
  const SteadyClock::time_point now = t.clock_frozen ? t.frozen_at : SteadyClock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(now - t.paused - t.start).count();
}

bool RowIsBlank(const ScreenImage& image, int row) {
  for (int col = 0; col < kScreenCols; ++col) {
    const Cell& cell = image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col)];
    if (!(cell.ch == 0x00 || cell.ch == 0x20 || cell.ch == 0xFF) || (cell.attr & 0x70) != 0) return false;
  }
  return true;
}

// The grid row a 24-row terminal shows on its first row: 2 while the cursor, or anything
// drawn, is on row 25 (the cursor wins over row 25's text when it is on row 1); else 1.
int ViewTop(const TerminalConsole& t) {
  if (t.rows >= kScreenRows) return 1;
  const ScreenImage& image = t.core.image;
  const bool cursor_shown = (image.cursor_start & kCursorHidden) == 0;
  if (cursor_shown && image.cursor_row >= kScreenRows) return 2;
  if (cursor_shown && image.cursor_row <= 1) return 1;
  return RowIsBlank(image, kScreenRows) ? 1 : 2;
}

// The image as the terminal's rows show it: on a 24-row terminal the 24 rows from ViewTop,
// the cursor moved with them; the row below is never written.
const ScreenImage& View(TerminalConsole& t) {
  const int top = ViewTop(t);
  if (top == 1) return t.core.image;
  t.view = t.core.image;
  std::copy(t.core.image.cells.begin() + (top - 1) * kScreenCols, t.core.image.cells.end(), t.view.cells.begin());
  t.view.cursor_row = t.core.image.cursor_row - (top - 1);
  return t.view;
}

void Draw(TerminalConsole& t) {
  if (t.too_small || !t.core.have_image) return;
  t.frame.clear();
  if (!t.shown.cells_known) t.frame = t.caps.sgr0 + t.caps.clear;
  t.shown.rows = std::min(t.rows, kScreenRows);
  RenderFrame(t.caps, t.shown, t.render, View(t), t.frame);
  if (!t.frame.empty()) WriteAll(t, t.frame);
}

// A resize redraws everything: terminals reflow or clear their content when resized.
void HandleResize(TerminalConsole& t) {
  g_resized = 0;
  ReadSize(t);
  t.too_small = t.rows < kLeastRows || t.cols < kScreenCols;
  UpdateClock(t);
  t.shown = TermState{};
  if (t.too_small)
    ShowSizeMessage(t);
  else
    Draw(t);
}

// After a stop, whoever had the terminal meanwhile (a shell) may have changed its modes and
// its content: raw mode and the program's modes again, and the whole picture redrawn.
void TakeTerminal(TerminalConsole& t) {
  g_continued = 0;
  tcsetattr(t.in, TCSAFLUSH, &t.raw);
  t.restored = false;
  WriteAll(t, t.caps.rmam);
  HandleResize(t);
}

// SIGTSTP from outside (kill -TSTP; Ctrl+Z itself is a key in raw mode): the terminal goes
// back as on leaving, the program stops as the signal asks, and takes the terminal again when
// continued. In a process group without job control the kernel drops the stop and the
// program carries on at once.
void Suspend(TerminalConsole& t) {
  g_suspend = 0;
  t.suspended = true;
  UpdateClock(t);
  Restore(t, false);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnSuspend;  // no SA_RESTART: a wait must wake up
  sigaction(SIGTSTP, &sa, nullptr);
  t.suspended = false;
  TakeTerminal(t);
}

[[noreturn]] void LeaveOnSignal(TerminalConsole& t, int sig) {
  Restore(t);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void CheckFlags(TerminalConsole& t) {
  if (g_stop_signal != 0) LeaveOnSignal(t, g_stop_signal);
  if (t.hung_up) LeaveOnSignal(t, SIGHUP);
  if (g_suspend != 0) Suspend(t);
  // SIGCONT after a stop the program could not see coming (kill -STOP). A timed wait counts
  // changes of the tick count, so such a stop costs a notice at most one tick.
  if (g_continued != 0) TakeTerminal(t);
  if (g_resized != 0) HandleResize(t);
}

// Reads what has arrived within wait_ms; false when nothing did.
bool ReadInput(TerminalConsole& t, int wait_ms) {
  pollfd p[2] = {{t.in, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  int r = poll(p, 2, wait_ms);
  if (r <= 0) return false;
  if (p[1].revents & POLLIN) {
    char drain[64];
    while (read(g_wake[0], drain, sizeof drain) > 0) {
    }
  }
  if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buf[4096];
    ssize_t n = read(t.in, buf, sizeof buf);
    if (n > 0) {
      t.pending.insert(t.pending.end(), buf, buf + n);
      return true;
    }
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) t.hung_up = true;
  }
  return false;
}

void DecodePending(TerminalConsole& t) {
  while (!t.pending.empty()) {
    DecodeResult r = DecodeKey(t.pending, false, t.terminal_keys);
    if (r.kind == DecodeKind::kNeedMore) {
      // Give the rest of a sequence the escape time to arrive, then decide with what is there.
      if (ReadInput(t, kEscapeTimeMs)) continue;
      r = DecodeKey(t.pending, true, t.terminal_keys);
    }
    if (r.used == 0) break;
    // While the size message is up, keys are not seen by the program; Ctrl+C leaves, as the
    // message says, the way the interrupt key would.
    if (r.kind == DecodeKind::kKey && t.too_small && r.key == key::kCtrlC) LeaveOnSignal(t, SIGINT);
    if (r.kind == DecodeKind::kKey && !t.too_small) t.core.keys.Push(r.key);
    t.pending.erase(t.pending.begin(), t.pending.begin() + static_cast<std::ptrdiff_t>(r.used));
  }
}

// Waits up to wait_ms (-1: until something happens) for input, signals or a resize.
void Pump(TerminalConsole& t, int wait_ms) {
  CheckFlags(t);
  ReadInput(t, wait_ms);
  DecodePending(t);
  CheckFlags(t);
}

TerminalConsole& Self(void* p) { return *static_cast<TerminalConsole*>(p); }

bool ClockStopped(const TerminalConsole& t) { return t.clock_frozen; }

void Present(void* p, const ScreenImage& image) { PresentPicture(Self(p), image); }

void FlushKeys(void* p) { Self(p).core.keys.DropTypeAhead(); }

bool ReadKey(void* p, KeyCode& key) {
  key = NextKey(Self(p));
  return true;
}

std::uint32_t TickCount(void* p) { return TickCountOf(Self(p)); }

void WaitTickChange(void* p, std::uint32_t seen) { WaitForTickChange(Self(p), seen); }

void GiveBack(void* p) { Restore(Self(p)); }

// The terminal's own key strings, for keys the built-in forms may not cover.
void LoadKeyStrings(TerminalConsole& t) {
  struct KeyCap {
    const char* cap;
    KeyCode key;
  };
  static const KeyCap kKeyCaps[] = {
      {"kcuu1", key::kUp},   {"kcud1", key::kDown}, {"kcub1", key::kLeft},  {"kcuf1", key::kRight},
      {"khome", key::kHome}, {"kend", key::kEnd},   {"kpp", key::kPgUp},    {"knp", key::kPgDn},
      {"kich1", key::kIns},  {"kdch1", key::kDel},  {"kf1", key::kF1},      {"kf2", key::kF2},
      {"kf3", key::kF3},     {"kf4", key::kF4},     {"kf5", key::kF5},      {"kf6", key::kF6},
      {"kf7", key::kF7},     {"kf8", key::kF8},     {"kf9", key::kF9},      {"kf10", key::kF10},
      {"kf11", key::kF11},   {"kf12", key::kF12},   {"ka1", key::kHome},    {"ka3", key::kPgUp},
      {"kc1", key::kEnd},    {"kc3", key::kPgDn},   {"kcbt", key::kShiftTab}, {"kent", key::kEnter},
  };
  for (const KeyCap& k : kKeyCaps) {
    std::string s = TerminfoString(k.cap);
    if (s.size() >= 2 && s[0] == 0x1B) t.terminal_keys.push_back({s, k.key});
  }
}

// In a locale that is not UTF-8, ask the terminal: a UTF-8 terminal moves the cursor one
// column for the two bytes of é, others two.
bool TerminalTakesUtf8(TerminalConsole& t) {
  WriteAll(t, "\r\xC3\xA9\x1b[6n");
  std::string reply;
  auto until = SteadyClock::now() + std::chrono::milliseconds(500);
  while (SteadyClock::now() < until) {
    pollfd p{t.in, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[64];
    ssize_t n = read(t.in, buf, sizeof buf);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
    std::size_t end = reply.find('R');
    std::size_t semi = reply.rfind(';', end);
    if (end != std::string::npos && semi != std::string::npos) {
      int col = std::atoi(reply.c_str() + semi + 1);
      WriteAll(t, "\r  \r");
      return col == 2;
    }
  }
  WriteAll(t, "\r  \r");
  return false;
}

// Terminal types whose emulators take the xterm window operations (CSI 8 ; rows ; cols t):
// xterm itself (where allowWindowOps is on), VTE (GNOME Terminal and others that call
// themselves xterm-256color), PuTTY, mintty, iTerm2, rxvt. Those that do not implement it
// ignore it as they ignore any sequence they do not know. Not the Linux console, nor tmux
// or screen: there the window belongs to the multiplexer.
bool TakesWindowSizeRequest(const std::string& term) {
  for (const char* family : {"xterm", "vte", "putty", "mintty", "iterm", "rxvt"})
    if (term.rfind(family, 0) == 0) return true;
  return false;
}

void InstallHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStopSignal;  // no SA_RESTART: a wait must wake up
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnSuspend;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, nullptr);
  // Crash handlers only where nobody else (a sanitizer) has put one.
  sa.sa_handler = OnCrash;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

bool OpenTerminal(Console& out, std::string& error) {
  TerminalConsole& t = g_console;
  if (!t.restored) {
    error = "the terminal is already in use by this program";
    return false;
  }
  if (!isatty(t.in) || !isatty(t.out)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (!LoadTermCaps(nullptr, t.out, t.caps, error)) return false;
  if (tcgetattr(t.in, &t.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  if (g_wake[0] < 0) {
    if (pipe(g_wake) != 0) {
      error = std::string("cannot create a pipe: ") + std::strerror(errno);
      return false;
    }
    for (int fd : g_wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK | FD_CLOEXEC);
  }
  LoadKeyStrings(t);

  t.raw = t.saved;
  cfmakeraw(&t.raw);
  t.raw.c_cc[VMIN] = 1;
  t.raw.c_cc[VTIME] = 0;
  InstallHandlers();
  if (tcsetattr(t.in, TCSAFLUSH, &t.raw) != 0) {
    error = std::string("cannot switch the terminal to raw mode: ") + std::strerror(errno);
    return false;
  }
  t.restored = false;
  t.crash_reset = t.caps.sgr0 + t.caps.se + t.caps.cnorm + t.caps.smam + "\r\n";
  std::atexit(RestoreAtExit);

  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8_locale = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  t.caps.utf8 = utf8_locale || TerminalTakesUtf8(t);

  t.start = SteadyClock::now();
  WriteAll(t, t.caps.rmam);
  ReadSize(t);
  t.too_small = t.rows < kLeastRows || t.cols < kScreenCols;
  UpdateClock(t);
  if (t.too_small) {
    if (TakesWindowSizeRequest(t.caps.name)) {
      // Asked once; the terminal answers with SIGWINCH, or not at all.
      t.size_asked = true;
      t.old_rows = t.rows;
      t.old_cols = t.cols;
      t.asked_rows = std::max(t.rows, kScreenRows);
      t.asked_cols = std::max(t.cols, kScreenCols);
      WriteAll(t, WindowSizeRequest(t.asked_rows, t.asked_cols));
    }
    ShowSizeMessage(t);
  }

  out = Console{};
  out.self = &t;
  out.kind = DisplayKind::kColor8;
  out.present = Present;
  out.flush_keys = FlushKeys;
  out.read_key = ReadKey;
  out.tick_count = TickCount;
  out.wait_tick_change = WaitTickChange;
  out.give_back = GiveBack;
  return true;
}

}  // namespace platform
