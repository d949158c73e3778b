// byte_bench: replays a fixed key script against form_demo in a pseudo-terminal at 80x25
// and counts the bytes written after each key, for the terminal back end and for a plain
// ncurses program showing the same pictures. It also prices each change with a cost
// model of the cells that changed:
//   per run of changed cells in one row with one look (character colours and blink):
//     the cheaper of an absolute move (ESC [ r ; c H) and a relative one (ESC [ n C /
//     ESC [ n D, CR, nothing when already there), plus one colour change (ESC [ ... m with
//     the foreground, background and blink parameters) when the look differs from the
//     previous run's, plus the UTF-8 bytes of the new characters;
//   and the cheaper move to where the cursor ends up.
// Usage: byte_bench <form_demo> [TERM]
//        byte_bench --bh-setup <bh_setup> <game folder> [TERM]   (bh_setup itself, model only)
// BYTE_BENCH_DUMP=n prints the bytes written after step n of each run (to stderr).
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "testing/pty_terminal.h"

namespace {

using setup_testing::CellInfo;
using setup_testing::PtyTerminal;

struct Step {
  const char* key;
  const char* kind;  // "type" or "move"
};

// A short editing session: values typed into fields, the highlight moved in between.
const Step kScript[] = {
    {"S", "type"},    {"y", "type"},    {"n", "type"},    {"c", "type"},    {"h", "type"},
    {"r", "type"},    {"o", "type"},    {"n", "type"},    {"e", "type"},    {"t", "type"},
    {"Down", "move"}, {"Down", "move"}, {"C", "type"},    {":", "type"},    {"\\", "type"},
    {"B", "type"},    {"B", "type"},    {"S", "type"},    {"Down", "move"}, {"Y", "type"},
    {"Up", "move"},   {"Up", "move"},   {"Down", "move"}, {"Down", "move"}, {"Down", "move"},
    {"2", "type"},    {"5", "type"},    {"0", "type"},    {"Down", "move"}, {"x", "type"},
};

struct Snapshot {
  std::vector<CellInfo> cells;
  int cursor_row = 1, cursor_col = 1;
};

Snapshot Take(const PtyTerminal& t) {
  Snapshot s;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.cells.push_back(t.Cell(r, c));
  s.cursor_row = t.Cursor().row;
  s.cursor_col = t.Cursor().col;
  return s;
}

bool SameLook(const CellInfo& a, const CellInfo& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse;
}

int Digits(int n) { return n >= 10 ? 2 : 1; }

int MoveCost(int from_row, int from_col, int row, int col) {
  if (from_row == row && from_col == col) return 0;
  int absolute = 4 + Digits(row) + Digits(col);
  if (from_row != row) return absolute;
  int n = col > from_col ? col - from_col : from_col - col;
  int relative = n == 1 && col < from_col ? 1 : 3 + Digits(n);
  int carriage = col == 1 ? 1 : 1 + 3 + Digits(col - 1);
  int best = absolute < relative ? absolute : relative;
  return best < carriage ? best : carriage;
}

int ColourCost(const CellInfo& c) {
  std::string params = std::to_string(c.fg < 0 ? 39 : c.fg < 8 ? 30 + c.fg : 90 + c.fg - 8) + ";" +
                       std::to_string(c.bg < 0 ? 49 : 40 + c.bg);
  if (c.blink) params = "5;" + params;
  if (c.bold) params = "1;" + params;
  return static_cast<int>(3 + params.size());
}

int Model(const Snapshot& before, const Snapshot& after, int& look_valid, CellInfo& look) {
  int cost = 0;
  int row = before.cursor_row, col = before.cursor_col;
  for (int r = 1; r <= 25; ++r) {
    int c = 1;
    while (c <= 80) {
      const CellInfo& a = before.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
      const CellInfo& b = after.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
      if (a.text == b.text && SameLook(a, b)) {
        ++c;
        continue;
      }
      cost += MoveCost(row, col, r, c);
      if (!look_valid || !SameLook(look, b)) cost += ColourCost(b);
      look = b;
      look_valid = 1;
      while (c <= 80) {
        const CellInfo& a2 = before.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        const CellInfo& b2 = after.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        if ((a2.text == b2.text && SameLook(a2, b2)) || !SameLook(b2, look)) break;
        cost += static_cast<int>(b2.text.size());
        ++c;
      }
      row = r;
      col = c;
    }
  }
  cost += MoveCost(row, col, after.cursor_row, after.cursor_col);
  return cost;
}

struct Run {
  std::vector<std::size_t> bytes;  // per step
  std::vector<int> model;          // per step
  std::size_t first_frame = 0;
  std::size_t dump_step = 0;  // BYTE_BENCH_DUMP=n: print the bytes of step n
};

// One frame's bytes, escapes made visible, a line per escape sequence.
void Dump(const std::string& term, const std::string& bytes) {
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
  std::fprintf(stderr, "--- TERM=%s, %zu bytes:%s\n", term.c_str(), bytes.size(), text.c_str());
}

struct Target {
  std::vector<std::string> argv;
  std::string cwd;
  std::string ready;    // text of the first picture
  std::string notice;   // a start-up notice to wait out, if any
};

bool RunOne(const Target& target, const std::string& term, std::span<const Step> script, Run& run) {
  PtyTerminal t;
  std::string error;
  if (!t.Start({.argv = target.argv, .term = term, .cwd = target.cwd, .rows = 25, .cols = 80, .env = {}}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  if (!t.WaitForScreenText(target.ready)) {
    std::fprintf(stderr, "no first picture\n%s", t.ScreenText().c_str());
    return false;
  }
  if (!target.notice.empty()) {
    t.WaitFor([&] { return t.ScreenText().find(target.notice) != std::string::npos; }, 1000);
    t.WaitFor([&] { return t.ScreenText().find(target.notice) == std::string::npos; }, 6000);
  }
  t.WaitQuiet(300);
  run.first_frame = t.Output().size();
  if (const char* dump = std::getenv("BYTE_BENCH_DUMP")) run.dump_step = static_cast<std::size_t>(std::atoi(dump));
  int look_valid = 0;
  CellInfo look;
  for (const Step& s : script) {
    Snapshot before = Take(t);
    std::size_t start = t.Output().size();
    t.SendKey(s.key);
    if (!t.WaitFor([&] { return t.Output().size() > start; })) {
      std::fprintf(stderr, "no output after %s\n", s.key);
      return false;
    }
    t.WaitQuiet(150);
    run.bytes.push_back(t.Output().size() - start);
    if (run.dump_step == run.bytes.size()) Dump(term, t.Output().substr(start));
    run.model.push_back(Model(before, Take(t), look_valid, look));
  }
  t.SendKey("Escape");
  t.WaitQuiet(300);
  t.SendKey("n");
  t.WaitExit(3000);
  return true;
}

// bh_setup itself: values typed into settings 1 and 2, the highlight moved among 1 to 3.
const Step kSetupScript[] = {
    {"B", "type"},    {"r", "type"}, {"i", "type"},    {"m", "type"},  {"v", "type"},    {"a", "type"},
    {"l", "type"},    {"e", "type"}, {"Down", "move"}, {"J", "type"},  {"o", "type"},    {"Down", "move"},
    {"Up", "move"},   {"Up", "move"}, {"Down", "move"}, {"Down", "move"}, {"x", "type"},
};

int BenchSetup(const std::string& program, const std::string& folder, const std::string& term) {
  Run run;
  Target target{{program}, folder, "Brimvale", "Not Found"};
  if (!RunOne(target, term, kSetupScript, run)) return 1;
  std::printf("bh_setup, TERM=%s, 80x25: first picture %zu bytes\n\n", term.c_str(), run.first_frame);
  std::printf("%-4s %-6s %-5s %6s %6s %9s\n", "step", "key", "kind", "ours", "model", "ours/mdl");
  std::size_t max_type = 0;
  double worst = 0;
  for (std::size_t i = 0; i < run.bytes.size(); ++i) {
    const Step& s = kSetupScript[i];
    double ratio = run.model[i] > 0 ? static_cast<double>(run.bytes[i]) / run.model[i] : 0;
    std::printf("%-4zu %-6s %-5s %6zu %6d %9.2f\n", i + 1, s.key, s.kind, run.bytes[i], run.model[i], ratio);
    if (std::string(s.kind) == "type" && run.bytes[i] > max_type) max_type = run.bytes[i];
    if (std::string(s.kind) == "move" && ratio > worst) worst = ratio;
  }
  std::printf("\ntyping one character: at most %zu bytes (target <= 8)  %s\n", max_type, max_type <= 8 ? "met" : "MISSED");
  std::printf("highlight + help redraw: worst key %.2f x model (target <= 1.2)  %s\n", worst,
              worst <= 1.2 ? "met" : "MISSED");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--bh-setup")
    return BenchSetup(argv[2], argv[3], argc > 4 ? argv[4] : "xterm-256color");
  if (argc < 2) {
    std::fprintf(stderr, "usage: byte_bench <form_demo> [TERM]\n       byte_bench --bh-setup <bh_setup> <game folder> [TERM]\n");
    return 2;
  }
  std::string term = argc > 2 ? argv[2] : "xterm-256color";
  Run ours, curses;
  Target demo{{argv[1]}, "", "Brimvale Hoard setup", ""};
  Target peer{{argv[1], "--ncurses"}, "", "Brimvale Hoard setup", ""};
  if (!RunOne(demo, term, kScript, ours) || !RunOne(peer, term, kScript, curses)) return 1;

  std::printf("TERM=%s, 80x25\n", term.c_str());
  std::printf("first picture: ours %zu bytes, ncurses %zu bytes\n\n", ours.first_frame, curses.first_frame);
  std::printf("%-4s %-6s %-5s %6s %6s %8s %9s\n", "step", "key", "kind", "ours", "model", "ncurses", "ours/mdl");
  std::size_t max_type = 0, sum_ours = 0, sum_curses = 0, sum_move = 0, sum_move_model = 0, sum_curses_move = 0;
  double worst_move_ratio = 0;
  for (std::size_t i = 0; i < ours.bytes.size(); ++i) {
    const Step& s = kScript[i];
    double ratio = ours.model[i] > 0 ? static_cast<double>(ours.bytes[i]) / ours.model[i] : 0;
    std::printf("%-4zu %-6s %-5s %6zu %6d %8zu %9.2f\n", i + 1, s.key, s.kind, ours.bytes[i], ours.model[i],
                curses.bytes[i], ratio);
    sum_ours += ours.bytes[i];
    sum_curses += curses.bytes[i];
    if (std::string(s.kind) == "type") {
      if (ours.bytes[i] > max_type) max_type = ours.bytes[i];
    } else {
      sum_move += ours.bytes[i];
      sum_curses_move += curses.bytes[i];
      sum_move_model += static_cast<std::size_t>(ours.model[i]);
      if (ratio > worst_move_ratio) worst_move_ratio = ratio;
    }
  }
  double vs_curses = static_cast<double>(sum_ours) / static_cast<double>(sum_curses);
  double move_ratio = static_cast<double>(sum_move) / static_cast<double>(sum_move_model);
  std::printf("\ntyping one character: at most %zu bytes (target <= 8)            %s\n", max_type,
              max_type <= 8 ? "met" : "MISSED");
  std::printf("highlight + help redraw: %.2f x model overall, worst key %.2f x (target <= 1.2) %s\n", move_ratio,
              worst_move_ratio, worst_move_ratio <= 1.2 ? "met" : "MISSED");
  std::printf("whole session: ours %zu bytes, ncurses %zu bytes: %.2f x (target <= 0.5)  %s\n", sum_ours, sum_curses,
              vs_curses, vs_curses <= 0.5 ? "met" : "MISSED");
  std::printf("  of which typing: ours %zu, ncurses %zu; highlight moves: ours %zu, ncurses %zu (%.2f x)\n",
              sum_ours - sum_move, sum_curses - sum_curses_move, sum_move, sum_curses_move,
              static_cast<double>(sum_move) / static_cast<double>(sum_curses_move));
  return 0;
}
