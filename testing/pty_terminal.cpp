#include "testing/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace setup_testing {

struct Callbacks {
  static int Move(VTermPos pos, VTermPos, int visible, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    t->cursor_.row = pos.row + 1;
    t->cursor_.col = pos.col + 1;
    t->cursor_.visible = visible != 0;
    return 1;
  }
  static int Prop(VTermProp prop, VTermValue* val, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        t->cursor_.visible = val->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        t->cursor_.shape = val->number == VTERM_PROP_CURSORSHAPE_BLOCK       ? CursorShape::kBlock
                           : val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::kUnderline
                           : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT  ? CursorShape::kBar
                                                                             : CursorShape::kUnknown;
        break;
      case VTERM_PROP_ALTSCREEN:
        t->alt_screen_ = val->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
  static void Output(const char* s, size_t len, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    while (len > 0 && t->fd_ >= 0) {
      ssize_t n = write(t->fd_, s, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      s += n;
      len -= static_cast<size_t>(n);
    }
  }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, Callbacks::Move, Callbacks::Prop, nullptr, nullptr, nullptr, nullptr,
};

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// First code point of a UTF-8 text, or 0 when it is not exactly one character.
uint32_t SingleCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  auto b = static_cast<unsigned char>(s[0]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() != len) return 0;
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

int ColourIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // direct RGB: not something these programs send
}

}  // namespace

std::size_t WholeUtf8Length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: its lead byte is further back
    const std::size_t length = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return back < length ? n - back : n;
  }
  return n;
}

PtyTerminal::PtyTerminal() = default;

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) close(fd_);
  if (vt_) vterm_free(vt_);
}

bool PtyTerminal::Start(const PtyOptions& options, std::string& error) {
  if (options.argv.empty()) {
    error = "no program given";
    return false;
  }
  rows_ = options.rows;
  cols_ = options.cols;
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_output_set_callback(vt_, Callbacks::Output, this);
  vterm_screen_reset(screen_, 1);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<std::string> env_set = {"TERM=" + options.term, "LANG=C.UTF-8"};
  std::vector<std::string> env_unset = {"LC_ALL", "LC_CTYPE", "COLUMNS", "LINES", "TERMINFO"};
  for (const std::string& e : options.env) {
    if (e.find('=') == std::string::npos)
      env_unset.push_back(e);
    else
      env_set.push_back(e);
  }
  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) {
    error = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    for (const std::string& e : env_unset) unsetenv(e.c_str());
    for (const std::string& e : env_set) putenv(const_cast<char*>(e.c_str()));
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fd_ = fd;
  pid_ = pid;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool PtyTerminal::Pump(int wait_ms) {
  if (closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, wait_ms);
  if (r <= 0) return true;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      unfinished_.append(buf, static_cast<size_t>(n));
      // libvterm decodes each write on its own: a character split between two writes
      // would become two U+FFFD and push the rest of its row one column on. A character
      // whose last bytes have not come yet waits for them.
      const std::size_t whole = WholeUtf8Length(unfinished_);
      vterm_input_write(vt_, unfinished_.data(), whole);
      unfinished_.erase(0, whole);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    closed_ = true;  // EIO (or end of file): the program's side is gone
    vterm_input_write(vt_, unfinished_.data(), unfinished_.size());  // never to be finished
    unfinished_.clear();
    break;
  }
  vterm_screen_flush_damage(screen_);
  return !closed_;
}

void PtyTerminal::SendBytes(std::string_view bytes) { Callbacks::Output(bytes.data(), bytes.size(), this); }

bool PtyTerminal::SendKey(std::string_view name) {
  struct Named {
    std::string_view name;
    VTermKey key;
  };
  static const Named kKeys[] = {
      {"Enter", VTERM_KEY_ENTER}, {"Tab", VTERM_KEY_TAB},       {"Backspace", VTERM_KEY_BACKSPACE},
      {"Escape", VTERM_KEY_ESCAPE}, {"Up", VTERM_KEY_UP},       {"Down", VTERM_KEY_DOWN},
      {"Left", VTERM_KEY_LEFT},   {"Right", VTERM_KEY_RIGHT},   {"Home", VTERM_KEY_HOME},
      {"End", VTERM_KEY_END},     {"PgUp", VTERM_KEY_PAGEUP},   {"PgDn", VTERM_KEY_PAGEDOWN},
      {"Ins", VTERM_KEY_INS},     {"Del", VTERM_KEY_DEL},
  };
  for (const Named& k : kKeys)
    if (k.name == name) {
      vterm_keyboard_key(vt_, k.key, VTERM_MOD_NONE);
      return true;
    }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = std::atoi(std::string(name.substr(1)).c_str());
    if (n < 1 || n > 12) return false;
    vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), VTERM_MOD_NONE);
    return true;
  }
  if (name.size() == 5 && name.starts_with("Alt+")) {
    vterm_keyboard_unichar(vt_, static_cast<unsigned char>(name[4]), VTERM_MOD_ALT);
    return true;
  }
  if (name.size() == 6 && name.starts_with("Ctrl+")) {
    char c = name[5];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return false;
    char byte = static_cast<char>(c - 'A' + 1);
    SendBytes(std::string_view(&byte, 1));
    return true;
  }
  uint32_t cp = SingleCodePoint(name);
  if (cp == 0) return false;
  vterm_keyboard_unichar(vt_, cp, VTERM_MOD_NONE);
  return true;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& pred, int timeout_ms) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    Pump(0);
    if (pred()) return true;
    int left = MsLeft(end);
    if (left == 0) return false;
    if (closed_) {
      // Nothing more will come; the predicate cannot change.
      return pred();
    }
    Pump(left < 10 ? left : 10);
  }
}

bool PtyTerminal::WaitForText(int row, int col, std::string_view text, int timeout_ms) {
  return WaitFor(
      [&] {
        std::string got;
        int c = col;
        while (got.size() < text.size() && c <= cols_) got += Cell(row, c++).text;
        return got == text;
      },
      timeout_ms);
}

bool PtyTerminal::WaitForScreenText(std::string_view text, int timeout_ms) {
  return WaitFor(
      [&] {
        for (int r = 1; r <= rows_; ++r)
          if (RowText(r).find(text) != std::string::npos) return true;
        return false;
      },
      timeout_ms);
}

void PtyTerminal::WaitQuiet(int quiet_ms, int timeout_ms) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t seen = output_.size();
  auto quiet_since = Clock::now();
  while (!closed_ && MsLeft(end) > 0) {
    Pump(5);
    if (output_.size() != seen) {
      seen = output_.size();
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since >= std::chrono::milliseconds(quiet_ms)) {
      return;
    }
  }
}

ExitResult PtyTerminal::WaitExit(int timeout_ms) {
  if (reaped_) return result_;
  if (pid_ <= 0) return ExitResult{};
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    Pump(closed_ ? 0 : 10);
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      Pump(0);  // what is still buffered in the terminal
      reaped_ = true;
      result_.exited = true;
      if (WIFEXITED(status)) result_.code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
      return result_;
    }
    if (MsLeft(end) == 0) return ExitResult{};
    if (closed_) usleep(5000);
  }
}

void PtyTerminal::Signal(int signal_number) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

void PtyTerminal::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(fd_, TIOCSWINSZ, &ws);
}

CellInfo PtyTerminal::Cell(int row, int col) const {
  CellInfo info;
  VTermScreenCell cell{};
  if (row < 1 || row > rows_ || col < 1 || col > cols_ ||
      !vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) {
    info.text = " ";
    return info;
  }
  info.text.clear();
  AppendUtf8(info.text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
  info.fg = ColourIndex(cell.fg, true);
  info.bg = ColourIndex(cell.bg, false);
  info.bold = cell.attrs.bold;
  info.blink = cell.attrs.blink;
  info.reverse = cell.attrs.reverse;
  return info;
}

std::string PtyTerminal::Text(int row, int col, int length) const {
  std::string s;
  for (int c = col; c < col + length && c <= cols_; ++c) s += Cell(row, c).text;
  return s;
}

std::string PtyTerminal::RowText(int row) const { return Text(row, 1, cols_); }

std::string PtyTerminal::ScreenText() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += RowText(r) + "\n";
  return s;
}

CursorInfo PtyTerminal::Cursor() const { return cursor_; }

bool PtyTerminal::Modes(termios& out) const {
  if (fd_ < 0 || closed_) return false;
  const char* name = ptsname(fd_);
  if (!name) return false;
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  bool ok = tcgetattr(slave, &out) == 0;
  close(slave);
  return ok;
}

}  // namespace setup_testing
