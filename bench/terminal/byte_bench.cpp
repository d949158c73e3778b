// byte_bench: the terminal back end, key by key, against the least bytes each change needs
// and against ncurses programs showing the same pictures that write only the cells that
// change.
//
// A fixed key script is replayed in a pseudo-terminal (80x25), one key at a time, each after
// the program has gone idle. Per key it reports the bytes written against the exact minimum
// for that change on that terminal (minimum.h states the model), and with --ir the
// instructions the program executed for the key (callgrind, dumped between keys with
// callgrind_control) against the yardstick's for the same change.
//
// form: form_demo on the terminal back end against form_demo --ncurses (the same program on
// ncurses, writing only the cells that differ from its previous picture).
// setup: bh_setup itself against picture_curses (built beside byte_bench), which draws
// bh_setup's first picture and then, key by key, writes only the cells of each of
// bh_setup's pictures that look different from the one before (a blank: its background);
// its start-up to that first picture is the yardstick of bh_setup's.
//
// Usage: byte_bench [--ir] [--steps N] form <form_demo> TERM
//        byte_bench [--ir] [--steps N] setup <bh_setup> <game folder> TERM
// --steps N replays only the first N keys (the smoke run). The game folder needs the
// screen library; a configuration and a node table are made in it when missing.
// BYTE_BENCH_DUMP=n prints the bytes written after step n of each run (to stderr).
// Each run ends with a line starting "summary", which run.sh gathers.
// BYTE_BENCH_PICTURES=<folder> writes the pictures of each run there, for frame_replay.
// BYTE_BENCH_AS_IS=1 uses the game folder as it is (no configuration or node table made).
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "minimum.h"
#include "platform/console/cp437.h"
#include "platform/terminal/terminal_render.h"
#include "testing/pty_terminal.h"

namespace {

using setup_testing::PtyTerminal;

struct Step {
  const char* key;
  const char* kind;
};

// bh_setup: typing into setting 1, Down and Up through all 14 settings, the board picker,
// the node table (open, move, scroll, close).
std::vector<Step> SetupScript() {
  std::vector<Step> s;
  for (const char* k : {"Q", "u", "i", "l", "l", "h", "a", "v", "e", "n"}) s.push_back({k, "type"});
  for (int i = 0; i < 14; ++i) s.push_back({"Down", "down"});
  for (int i = 0; i < 14; ++i) s.push_back({"Up", "up"});
  for (int i = 0; i < 4; ++i) s.push_back({"Down", "down"});
  s.push_back({"1", "type"});
  s.push_back({"Down", "pick"});
  for (int i = 0; i < 5; ++i) s.push_back({"Down", "down"});
  s.push_back({"Enter", "open"});
  for (int i = 0; i < 12; ++i) s.push_back({"Down", i < 9 ? "node" : "scroll"});
  s.push_back({"Up", "node"});
  s.push_back({"Up", "node"});
  s.push_back({"Escape", "close"});
  return s;
}

// form_demo: the same session, then typing into setting 11.
std::vector<Step> FormScript() {
  std::vector<Step> s = SetupScript();
  for (const char* k : {"D", ":"}) s.push_back({k, "type"});
  return s;
}

// A second emulator fed the same bytes, read for the pictures, the cursor and the pen.
class Mirror {
 public:
  Mirror() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, OnMove, OnProp, nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Mirror() { vterm_free(vt_); }
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  void Feed(const std::string& all) {
    if (all.size() > fed_) vterm_input_write(vt_, all.data() + fed_, all.size() - fed_);
    fed_ = all.size();
    vterm_screen_flush_damage(screen_);
  }

  bench::Picture Take() const {
    bench::Picture p;
    p.cells.resize(25 * 80);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        bench::Look& l = p.cells[static_cast<std::size_t>(r * 80 + c)];
        const std::uint32_t cp = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        l.cp = cp;
        l.blank = cp == U' ' || cp == 0xA0;
        l.bytes = l.blank ? 1 : cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        l.pen = {Index(cell.fg, true), Index(cell.bg, false), cell.attrs.bold != 0, cell.attrs.blink != 0};
      }
    VTermPos pos{};
    VTermState* state = vterm_obtain_state(vt_);
    vterm_state_get_cursorpos(state, &pos);
    p.row = pos.row;
    p.col = pos.col;
    p.visible = visible_;
    p.shape = shape_;
    VTermValue v{};
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &v);
    p.pen.bold = v.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &v);
    p.pen.blink = v.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
    p.pen.fg = Index(v.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
    p.pen.bg = Index(v.color, false);
    return p;
  }

 private:
  static int Index(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
  }
  static int OnMove(VTermPos, VTermPos, int visible, void* user) {
    static_cast<Mirror*>(user)->visible_ = visible != 0;
    return 1;
  }
  static int OnProp(VTermProp prop, VTermValue* val, void* user) {
    auto* m = static_cast<Mirror*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) m->visible_ = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) m->shape_ = val->number;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::size_t fed_ = 0;
  bool visible_ = true;
  int shape_ = 0;
};

// One escape sequence a line, for BYTE_BENCH_DUMP.
void Dump(const std::string& what, const std::string& bytes) {
  std::string text;
  for (unsigned char ch : bytes) {
    if (ch == 0x1b) {
      text += "\n\\e";
    } else if (ch == '\r') {
      text += "\\r";
    } else if (ch == '\n') {
      text += "\\n";
    } else if (ch < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      text += hex;
    } else {
      text.push_back(static_cast<char>(ch));
    }
  }
  std::fprintf(stderr, "--- %s, %zu bytes:%s\n", what.c_str(), bytes.size(), text.c_str());
}

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// State and CPU ticks of a process, from /proc.
bool ProcessTicks(pid_t pid, char& state, long& ticks) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = s.rfind(')');
  if (close == std::string::npos || close + 2 >= s.size()) return false;
  state = s[close + 2];
  // Fields after the state: ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
  const char* p = s.c_str() + close + 3;
  long fields[12] = {};
  for (long& f : fields) f = std::strtol(p, const_cast<char**>(&p), 10);
  ticks = fields[10] + fields[11];
  return true;
}

struct Options {
  bool ir = false;
  std::size_t steps = 0;  // 0: all
};

struct StepResult {
  std::size_t bytes = 0;
  long minimum = -1;
  long ir = -1;
};

struct RunResult {
  std::size_t first_bytes = 0;
  long startup_ir = -1;
  bench::Picture first;
  std::vector<StepResult> steps;
  std::vector<bench::Picture> pictures;  // after each step
};

struct Target {
  std::vector<std::string> argv;
  std::string cwd;
  std::string ready;  // text of the first picture
  int ready_row = 0, ready_col = 0;  // and the cursor there, when not 0
  std::vector<std::string> quit;     // keys that end the program after the script
};

class Runner {
 public:
  Runner(const Options& options, const bench::TermCosts* costs, std::string term)
      : options_(options), costs_(costs), term_(std::move(term)) {}

  bool Run(const Target& target, const std::vector<Step>& script, RunResult& result) {
    std::vector<std::string> argv = target.argv;
    std::string folder;
    if (options_.ir) {
      char dir[] = "/tmp/byte_bench-XXXXXX";
      if (!mkdtemp(dir)) return Fail("cannot make a temporary folder");
      folder = dir;
      const std::string valgrind = FindProgram("valgrind");
      if (valgrind.empty()) return Fail("--ir needs valgrind");
      argv.insert(argv.begin(), {valgrind, "--tool=callgrind", "--callgrind-out-file=" + folder + "/cg.%p",
                                 "--log-file=" + folder + "/vg.log", "--dump-instr=no"});
    }
    const int slow = options_.ir ? 20 : 1;
    PtyTerminal t;
    std::string error;
    if (!t.Start({.argv = argv, .term = term_, .cwd = target.cwd, .rows = 25, .cols = 80, .env = {}}, error))
      return Fail(error);
    if (!t.WaitForScreenText(target.ready, 5000 * slow)) return Fail("no first picture\n" + t.ScreenText());
    if (target.ready_row > 0 &&
        !t.WaitFor([&] { return t.Cursor().row == target.ready_row && t.Cursor().col == target.ready_col; },
                   10000 * slow))
      return Fail("the first picture did not settle\n" + t.ScreenText());
    WaitIdle(t);
    result.first_bytes = t.Output().size();
    if (options_.ir) result.startup_ir = DumpIr(folder, t.Pid());
    Mirror mirror;
    mirror.Feed(t.Output());
    result.first = mirror.Take();
    const char* dump_env = std::getenv("BYTE_BENCH_DUMP");
    const std::size_t dump_step = dump_env ? static_cast<std::size_t>(std::atoi(dump_env)) : 0;
    const std::size_t count = options_.steps ? std::min(options_.steps, script.size()) : script.size();
    for (std::size_t i = 0; i < count; ++i) {
      const Step& s = script[i];
      bench::Picture before = mirror.Take();
      const std::size_t start = t.Output().size();
      t.SendKey(s.key);
      if (!t.WaitFor([&] { return t.Output().size() > start; }, 5000 * slow))
        return Fail(std::string("no output after key ") + std::to_string(i + 1) + " (" + s.key + ")");
      WaitIdle(t);
      StepResult r;
      r.bytes = t.Output().size() - start;
      if (dump_step == i + 1) Dump("step " + std::to_string(i + 1) + ", TERM=" + term_, t.Output().substr(start));
      mirror.Feed(t.Output());
      result.pictures.push_back(mirror.Take());
      if (costs_) r.minimum = bench::MinimumBytes(*costs_, before, result.pictures.back());
      if (options_.ir) r.ir = DumpIr(folder, t.Pid());
      result.steps.push_back(r);
    }
    for (const std::string& k : target.quit) {
      t.SendKey(k);
      t.WaitQuiet(300, 3000 * slow);
    }
    t.WaitExit(5000 * slow);
    if (!folder.empty()) (void)!std::system(("rm -rf " + folder).c_str());
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    std::fprintf(stderr, "byte_bench: %s\n", message.c_str());
    return false;
  }

  // Output has stopped and the program sleeps without using the CPU (waiting for a key).
  void WaitIdle(PtyTerminal& t) {
    if (!options_.ir) {
      t.WaitQuiet(150);
      return;
    }
    int calm = 0;
    long last_ticks = -1;
    std::size_t last_output = t.Output().size();
    for (int round = 0; round < 2000 && calm < 3; ++round) {
      t.WaitQuiet(40, 40);
      char state = '?';
      long ticks = 0;
      if (!ProcessTicks(t.Pid(), state, ticks)) return;
      const bool same = ticks == last_ticks && t.Output().size() == last_output;
      calm = state == 'S' && same ? calm + 1 : 0;
      last_ticks = ticks;
      last_output = t.Output().size();
    }
  }

  // Instructions since the last dump.
  long DumpIr(const std::string& folder, pid_t pid) {
    ++dumps_;
    const std::string command = "callgrind_control -d " + std::to_string(pid) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    const std::string file = folder + "/cg." + std::to_string(pid) + "." + std::to_string(dumps_);
    for (int tries = 0; tries < 200; ++tries) {
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("totals:", 0) == 0) return std::atol(line.c_str() + 7);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  Options options_;
  const bench::TermCosts* costs_;
  std::string term_;
  int dumps_ = 0;
};

std::string Ratio(double a, double b) {
  if (b <= 0 || a < 0) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.3f", a / b);
  return s;
}

std::string Count(long n) { return n < 0 ? "-" : std::to_string(n); }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The per-step table of a run against its yardstick (`peer`, empty without --ir in setup
// mode), then its verdicts and a summary line.
void PrintSteps(const char* program, const std::string& term, const std::vector<Step>& script, const RunResult& ours,
                const RunResult* peer, bool ir, double startup) {
  std::printf("\n%-4s %-6s %-6s | %6s %6s %8s | %6s | %9s %9s %8s\n", "step", "key", "kind", "bytes", "min",
              "ours/min", "nc", "Ir ours", "Ir nc", "ours/nc");
  double worst_min = 0, worst_ir = 0;
  std::size_t worst_min_step = 0, worst_ir_step = 0;
  long sum = 0, sum_min = 0, sum_peer = 0;
  for (std::size_t i = 0; i < ours.steps.size(); ++i) {
    const StepResult& o = ours.steps[i];
    const StepResult* n = peer && i < peer->steps.size() ? &peer->steps[i] : nullptr;
    std::printf("%-4zu %-6s %-6s | %6zu %6ld %8s | %6s | %9s %9s %8s\n", i + 1, script[i].key, script[i].kind, o.bytes,
                o.minimum, Ratio(static_cast<double>(o.bytes), static_cast<double>(o.minimum)).c_str(),
                n ? std::to_string(n->bytes).c_str() : "-", Count(o.ir).c_str(), Count(n ? n->ir : -1).c_str(),
                Ratio(static_cast<double>(o.ir), n ? static_cast<double>(n->ir) : -1).c_str());
    const double bytes_ratio = o.minimum > 0 ? static_cast<double>(o.bytes) / static_cast<double>(o.minimum) : 0;
    if (bytes_ratio > worst_min) {
      worst_min = bytes_ratio;
      worst_min_step = i + 1;
    }
    if (o.ir > 0 && n && n->ir > 0 && static_cast<double>(o.ir) / static_cast<double>(n->ir) > worst_ir) {
      worst_ir = static_cast<double>(o.ir) / static_cast<double>(n->ir);
      worst_ir_step = i + 1;
    }
    sum += static_cast<long>(o.bytes);
    sum_min += o.minimum;
    if (n) sum_peer += static_cast<long>(n->bytes);
  }
  const double run = sum_min > 0 ? static_cast<double>(sum) / static_cast<double>(sum_min) : 0;
  std::printf("\nbytes: worst step %.3f x the minimum (target <= 1.020) %s; run %ld, minimum %ld: %.3f x (target <= "
              "1.010) %s",
              worst_min, Verdict(worst_min <= 1.02), sum, sum_min, run, Verdict(run <= 1.01));
  if (peer) std::printf("; ncurses %ld", sum_peer);
  std::printf("\n");
  if (ir && peer) std::printf("Ir: worst step %.3f x ncurses (target <= 1.000) %s\n", worst_ir, Verdict(worst_ir <= 1.0));
  std::printf("summary %-9s %-15s bytes worst %.3f (step %zu) run %.3f", program, term.c_str(), worst_min,
              worst_min_step, run);
  if (ir && peer) std::printf(" | Ir worst %.3f (step %zu)", worst_ir, worst_ir_step);
  if (ir && startup >= 0) std::printf(" | start-up %.3f", startup);
  std::printf("\n");
}

// BYTE_BENCH_PICTURES=<folder>: the pictures of a run as PC screen images, for
// frame_replay: per picture 2000 cells of (byte, attribute), then the cursor's row and
// column (1-based) and its start and end scan lines.
void WritePictures(const char* program, const std::string& term, const RunResult& run, bool sixteen) {
  const char* folder = std::getenv("BYTE_BENCH_PICTURES");
  if (!folder || !*folder) return;
  std::string bytes;
  auto image = [&](const bench::Picture& p) {
    for (const bench::Look& l : p.cells) {
      const int byte = l.blank ? ' ' : platform::UnicodeToCp437(l.cp);
      int fg = l.pen.fg < 0 ? 7 : l.pen.fg;
      fg = platform::AnsiColour(fg & 7) | ((fg & 8) || (!sixteen && l.pen.bold) ? 8 : 0);
      const int bg = l.pen.bg < 0 ? 0 : platform::AnsiColour(l.pen.bg & 7);
      bytes.push_back(static_cast<char>(byte < 0 ? '?' : byte));
      bytes.push_back(static_cast<char>(fg | bg << 4 | (l.pen.blink ? 0x80 : 0)));
    }
    bytes.push_back(static_cast<char>(p.row + 1));
    bytes.push_back(static_cast<char>(p.col + 1));
    bytes.push_back(static_cast<char>((p.shape == 1 ? 3 : 6) | (p.visible ? 0 : platform::kCursorHidden)));
    bytes.push_back(7);
  };
  image(run.first);
  for (const bench::Picture& p : run.pictures) image(p);
  std::ofstream out(std::string(folder) + "/" + program + "-" + term + ".pictures", std::ios::binary);
  out << bytes;
}

int BenchForm(const Options& options, const std::string& form_demo, const std::string& term) {
  bench::TermCosts costs;
  std::string error;
  if (!bench::LoadTermCosts(term.c_str(), costs, error)) {
    std::fprintf(stderr, "byte_bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<Step> script = FormScript();
  RunResult ours, curses;
  Target demo{{form_demo}, "", "Brimvale Hoard", 2, 28, {"Escape"}};
  Target peer{{form_demo, "--ncurses"}, "", "Brimvale Hoard", 2, 28, {"Escape"}};
  if (!Runner(options, &costs, term).Run(demo, script, ours)) return 1;
  if (!Runner(options, nullptr, term).Run(peer, script, curses)) return 1;
  WritePictures("form_demo", term, ours, costs.sixteen);

  std::printf("form_demo, TERM=%s, 80x25, against form_demo --ncurses (changed cells only)\n", term.c_str());
  std::printf("first picture: ours %zu bytes, ncurses %zu bytes", ours.first_bytes, curses.first_bytes);
  if (options.ir)
    std::printf("; start-up Ir ours %ld, ncurses %ld (%s)", ours.startup_ir, curses.startup_ir,
                Ratio(static_cast<double>(ours.startup_ir), static_cast<double>(curses.startup_ir)).c_str());
  std::printf("\n");
  PrintSteps("form_demo", term, script, ours, &curses, options.ir, -1);
  return 0;
}

// Two looks a terminal cannot tell apart: blanks need only the same background.
bool LooksAlike(const bench::Look& a, const bench::Look& b) {
  if (a.blank && b.blank) return a.pen.bg == b.pen.bg;
  return a.blank == b.blank && a.cp == b.cp && a.pen == b.pen;
}

// The frames as picture_curses reads them: the first picture whole, then per step the
// cells that look different from the picture before, each with its code point and PC
// attribute, and the cursor.
bool WriteFrames(const bench::Picture& first, const std::vector<bench::Picture>& steps, bool sixteen,
                 const std::string& path) {
  std::string bytes;
  auto put16 = [&](int n) {
    bytes.push_back(static_cast<char>(n & 0xFF));
    bytes.push_back(static_cast<char>((n >> 8) & 0xFF));
  };
  auto frame = [&](const bench::Picture* before, const bench::Picture& p) {
    std::vector<int> cells;
    for (int i = 0; i < 25 * 80; ++i)
      if (!before || !LooksAlike(before->cells[static_cast<std::size_t>(i)], p.cells[static_cast<std::size_t>(i)]))
        cells.push_back(i);
    put16(static_cast<int>(cells.size()));
    for (int i : cells) {
      const bench::Look& l = p.cells[static_cast<std::size_t>(i)];
      put16(i);
      const std::uint32_t cp = l.blank ? U' ' : l.cp;
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((cp >> shift) & 0xFF));
      int fg = l.pen.fg < 0 ? 7 : l.pen.fg;
      fg = platform::AnsiColour(fg & 7) | ((fg & 8) || (!sixteen && l.pen.bold) ? 8 : 0);
      const int bg = l.pen.bg < 0 ? 0 : platform::AnsiColour(l.pen.bg & 7);
      bytes.push_back(static_cast<char>(fg | bg << 4 | (l.pen.blink ? 0x80 : 0)));
    }
    bytes.push_back(static_cast<char>(p.row + 1));
    bytes.push_back(static_cast<char>(p.col + 1));
    bytes.push_back(static_cast<char>(p.visible ? 1 : 0));
  };
  frame(nullptr, first);
  for (std::size_t i = 0; i < steps.size(); ++i) frame(i == 0 ? &first : &steps[i - 1], steps[i]);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// A program built beside this one.
std::string Beside(const char* name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./byte_bench");
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

// A configuration and a node table in the folder, made by bh_setup itself: down to setting
// 11, Enter, Y to create the table, Escape twice, Y to save.
// BYTE_BENCH_AS_IS=1 leaves the folder as it is (the files in any letter case).
bool PrepareFolder(const std::string& bh_setup, const std::string& folder) {
  struct stat st {};
  if (const char* as_is = std::getenv("BYTE_BENCH_AS_IS"); as_is && std::strcmp(as_is, "1") == 0) return true;
  if (stat((folder + "/BRIMVALE.CFG").c_str(), &st) == 0 && stat((folder + "/DOORINFO.DAT").c_str(), &st) == 0)
    return true;
  PtyTerminal t;
  std::string error;
  if (!t.Start({.argv = {bh_setup}, .term = "xterm-256color", .cwd = folder, .rows = 25, .cols = 80, .env = {}}, error))
    return false;
  auto cursor_at = [&](int row, int col) {
    return t.WaitFor([&] { return t.Cursor().row == row && t.Cursor().col == col; }, 10000);
  };
  bool ok = cursor_at(2, 28);
  for (int row = 3; ok && row <= 12; ++row) {
    t.SendKey("Down");
    ok = cursor_at(row, 28);
  }
  if (ok) {
    t.SendKey("Enter");
    ok = t.WaitForScreenText("create");
  }
  if (ok) {
    t.SendKey("Y");
    ok = t.WaitForScreenText("  001 ");
  }
  if (ok) {
    t.SendKey("Escape");
    ok = cursor_at(12, 28);
  }
  if (ok) {
    t.SendKey("Escape");
    t.WaitQuiet(300);
    t.SendKey("Y");
    ok = t.WaitExit(10000).exited;
  }
  if (!ok) std::fprintf(stderr, "byte_bench: could not prepare %s\n%s", folder.c_str(), t.ScreenText().c_str());
  return ok;
}

int BenchSetup(const Options& options, const std::string& bh_setup, const std::string& folder,
               const std::string& term) {
  bench::TermCosts costs;
  std::string error;
  if (!bench::LoadTermCosts(term.c_str(), costs, error)) {
    std::fprintf(stderr, "byte_bench: %s\n", error.c_str());
    return 1;
  }
  if (!PrepareFolder(bh_setup, folder)) return 1;
  const std::vector<Step> script = SetupScript();
  RunResult ours;
  Target setup{{bh_setup}, folder, "Brimvale Hoard", 2, 28, {"Escape", "n"}};
  if (!Runner(options, &costs, term).Run(setup, script, ours)) return 1;
  WritePictures("bh_setup", term, ours, costs.sixteen);

  std::printf("bh_setup, TERM=%s, 80x25, against picture_curses (changed cells only): first picture %zu bytes\n",
              term.c_str(), ours.first_bytes);
  if (!options.ir) {
    PrintSteps("bh_setup", term, script, ours, nullptr, false, -1);
    return 0;
  }
  // bh_setup's own pictures, drawn by ncurses: the first whole, then the cells each key changed.
  const std::string frames = folder + "/.byte_bench_frames";
  if (!WriteFrames(ours.first, ours.pictures, costs.sixteen, frames)) return 1;
  RunResult curses;
  const bool cursor = ours.first.visible;
  Target peer{{Beside("picture_curses"), frames},
              "",
              "Brimvale Hoard",
              cursor ? ours.first.row + 1 : 0,
              cursor ? ours.first.col + 1 : 0,
              {"q"}};
  const bool ran = Runner(options, nullptr, term).Run(peer, script, curses);
  std::remove(frames.c_str());
  if (!ran) return 1;
  // The yardstick must have shown the very same pictures.
  int differ = 0;
  for (std::size_t i = 0; i < ours.pictures.size() && i < curses.pictures.size(); ++i) {
    const bench::Picture &a = ours.pictures[i], &b = curses.pictures[i];
    bool same = !a.visible || (a.row == b.row && a.col == b.col);
    for (std::size_t c = 0; c < a.cells.size() && same; ++c) same = LooksAlike(a.cells[c], b.cells[c]);
    if (!same) ++differ;
  }
  if (differ > 0 || curses.pictures.size() != ours.pictures.size())
    std::printf("WARNING: the ncurses program showed other pictures on %d steps\n", differ);
  const double startup = curses.startup_ir > 0 ? static_cast<double>(ours.startup_ir) / static_cast<double>(curses.startup_ir) : -1;
  std::printf("start-up to the first picture: Ir bh_setup %ld, ncurses %ld: %.3f x (target <= 0.300) %s; bytes bh_setup "
              "%zu, ncurses %zu\n",
              ours.startup_ir, curses.startup_ir, startup, Verdict(startup > 0 && startup <= 0.30), ours.first_bytes,
              curses.first_bytes);
  PrintSteps("bh_setup", term, script, ours, &curses, true, startup);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: byte_bench [--ir] [--steps N] form <form_demo> TERM\n"
               "       byte_bench [--ir] [--steps N] setup <bh_setup> <game folder> TERM\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--ir") == 0) {
      options.ir = true;
    } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
      options.steps = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else {
      return Usage();
    }
  }
  std::vector<std::string> args(argv + i, argv + argc);
  if (args.size() == 3 && args[0] == "form") return BenchForm(options, args[1], args[2]);
  if (args.size() == 4 && args[0] == "setup") return BenchSetup(options, args[1], args[2], args[3]);
  return Usage();
}
