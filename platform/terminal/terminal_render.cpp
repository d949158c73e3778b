#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

constexpr int kCells = kScreenRows * kScreenCols;
constexpr int kNo = 1 << 20;  // not possible; a few of them still add up without overflow

// Stand-ins for each byte, by rows of 16 (0x00..0x1F, then 0x80..0xFF).
constexpr std::string_view kLowStandIns = " @@*****#o#oo***><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

std::string Str(const char* cap) { return TerminfoString(cap); }

bool IsBlank(std::uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Two cells look alike: blanks only need the same background.
bool LookAlike(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return ((a.attr ^ b.attr) & 0x70) == 0;
  return a.ch == b.ch && a.attr == b.attr;
}

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }

void AppendNumber(std::string& out, int n) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

ParamString Compile(const std::string& format) {
  ParamString p;
  p.format = format;
  p.two = format.find("%p2") != std::string::npos;
  if (format.empty()) return p;
  std::string piece;
  int n = 0;
  bool plain = true;
  for (std::size_t i = 0; i < format.size() && plain; ++i) {
    const char ch = format[i];
    if (ch != '%') {
      piece.push_back(ch);
      continue;
    }
    const std::string_view rest = std::string_view(format).substr(i + 1);
    if (rest.starts_with("%")) {
      piece.push_back('%');
      i += 1;
    } else if (rest.starts_with("i") && n == 0) {
      p.increment = 1;
      i += 1;
    } else if (n < 2 && (rest.starts_with("p1%d") || rest.starts_with("p2%d"))) {
      p.text[n] = piece;
      piece.clear();
      p.param[n] = static_cast<std::uint8_t>(rest[1] - '1');
      ++n;
      i += 4;
    } else {
      plain = false;
    }
  }
  p.plain = plain;
  if (!plain) return p;
  p.text[n] = piece;
  p.numbers = static_cast<std::uint8_t>(n);
  for (const std::string& t : p.text) p.fixed += static_cast<int>(t.size());
  return p;
}

// Glyph bytes per code page 437 byte in UTF-8.
struct Utf8Lengths {
  std::array<std::uint8_t, 256> length{};
  Utf8Lengths() {
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
      length[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3);
    }
  }
};

}  // namespace

int ParamString::Length(int a, int b) const {
  if (format.empty()) return kNo;
  if (!plain) {
    std::string s;
    Append(s, a, b);
    return static_cast<int>(s.size());
  }
  const int values[2] = {a, b};
  int length = fixed;
  for (int i = 0; i < numbers; ++i) length += Digits(values[param[i]] + increment);
  return length;
}

int ParamString::Remember(std::size_t i, int a, int b) const {
  if (format.empty()) return kNo;
  if (costs.empty()) costs.assign(two ? kScreenRows * kScreenCols : 128, 0);
  const int length = Length(a, b);
  if (i < costs.size()) costs[i] = static_cast<std::int16_t>(length + 1);
  return length;
}

void ParamString::Append(std::string& out, int a, int b) const {
  if (format.empty()) return;
  if (!plain) {
    auto [it, fresh] = formatted.try_emplace(a * 1024 + b);
    if (fresh) it->second = TerminfoParam(format, a, b);
    out += it->second;
    return;
  }
  const int values[2] = {a, b};
  for (int i = 0; i < numbers; ++i) {
    out += text[i];
    AppendNumber(out, values[param[i]] + increment);
  }
  out += text[numbers];
}

int AnsiColour(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

char AsciiStandIn(std::uint8_t byte) {
  if (byte < 0x20) return kLowStandIns[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  return kHighStandIns[byte - 0x80];
}

void AppendGlyph(const TermCaps& caps, std::uint8_t byte, std::string& out) {
  if (caps.utf8)
    AppendUtf8(out, Cp437ToUnicode(byte));
  else
    out.push_back(AsciiStandIn(byte));
}

bool LoadTermCaps(const char* term, int fd, TermCaps& caps, std::string& error) {
  int err = 0;
  const char* name = term ? term : std::getenv("TERM");
  if (!name || !*name) {
    error = "TERM is not set; set it to the type of this terminal (for example xterm-256color)";
    return false;
  }
  if (!TerminfoSetup(name, fd, err)) {
    error = err == 0 ? std::string("unknown terminal type '") + name +
                           "' (TERM): no terminfo entry for it; install the package ncurses-term, "
                           "or run with TERM=xterm-256color"
                     : "cannot read the terminfo database";
    return false;
  }
  caps = TermCaps{};
  caps.name = name;
  caps.cup = Str("cup");
  if (caps.cup.empty() || TerminfoFlag("hc")) {
    error = std::string("terminal type '") + name + "' cannot place the cursor; a full-screen terminal is needed";
    return false;
  }
  caps.home = Str("home");
  caps.hpa = Str("hpa");
  caps.vpa = Str("vpa");
  caps.cuf = Str("cuf");
  caps.cub = Str("cub");
  caps.cuu = Str("cuu");
  caps.cud = Str("cud");
  caps.cuf1 = Str("cuf1");
  caps.cub1 = Str("cub1");
  caps.cuu1 = Str("cuu1");
  caps.cud1 = Str("cud1");
  caps.cr = Str("cr");
  caps.clear = Str("clear");
  caps.el = Str("el");
  caps.ech = Str("ech");
  caps.bce = TerminfoFlag("bce");
  caps.sgr0 = Str("sgr0");
  caps.bold = Str("bold");
  caps.blink = Str("blink");
  caps.rev = Str("rev");
  caps.setaf = Str("setaf");
  caps.setab = Str("setab");
  caps.setf = Str("setf");
  caps.setb = Str("setb");
  caps.colors = TerminfoNumber("colors");
  if (caps.colors < 0) caps.colors = 0;
  caps.civis = Str("civis");
  caps.cnorm = Str("cnorm");
  caps.cvvis = Str("cvvis");
  caps.ss = Str("Ss");
  caps.se = Str("Se");
  caps.smam = Str("smam");
  caps.rmam = Str("rmam");
  caps.am = TerminfoFlag("am");
  caps.xenl = TerminfoFlag("xenl");
  // The Linux console has no Ss; its cursor size is ESC [ ? n c (cnorm sets the default).
  caps.linux_shape = caps.ss.empty() && caps.cnorm.find("\x1b[?0c") != std::string::npos;
  // Most entries are ECMA-48 underneath: then one combined SGR replaces several strings.
  caps.ansi_sgr = caps.colors >= 8 && TerminfoParam(caps.setaf, 1) == "\x1b[31m" &&
                  TerminfoParam(caps.setab, 4) == "\x1b[44m" && caps.bold == "\x1b[1m" && caps.blink == "\x1b[5m" &&
                  (caps.colors < 16 || TerminfoParam(caps.setaf, 9) == "\x1b[91m");
  caps.param.cup = Compile(caps.cup);
  caps.param.hpa = Compile(caps.hpa);
  caps.param.vpa = Compile(caps.vpa);
  caps.param.cuf = Compile(caps.cuf);
  caps.param.cub = Compile(caps.cub);
  caps.param.cuu = Compile(caps.cuu);
  caps.param.cud = Compile(caps.cud);
  caps.param.ech = Compile(caps.ech);
  caps.param.ss = Compile(caps.ss);
  return true;
}

namespace {

// --- cursor moves ------------------------------------------------------------------------

enum class Vertical : std::uint8_t { kNone, kDown1, kDown, kUp1, kUp, kVpa };
enum class Horizontal : std::uint8_t { kNone, kRight1, kRight, kAgain, kLeft1, kLeft, kHpa };

// A cursor move as chosen: absolute, or a vertical part then a horizontal one (the latter
// possibly after a carriage return).
struct MoveChoice {
  std::uint8_t absolute = 0;  // 1 cup, 2 home
  Vertical v = Vertical::kNone;
  Horizontal h = Horizontal::kNone;
  bool cr = false;
};

struct Pens {
  int pen[2];
  int count = 0;
  void Add(int p) {
    for (int i = 0; i < count; ++i)
      if (pen[i] == p) return;
    pen[count++] = p;
  }
};

// Prices and writes moves, colours and glyphs for one frame. Costs are byte counts, worked
// out from the lengths of the terminal's strings; strings are built only when written.
class Painter {
 public:
  Painter(const TermCaps& caps, const TermState& state, const ScreenImage& image)
      : caps_(caps), image_(image), known_(state.cells_known) {
    auto length = [](const std::string& s) { return s.empty() ? kNo : static_cast<int>(s.size()); };
    home_ = length(caps.home);
    cr_ = length(caps.cr);
    cuf1_ = length(caps.cuf1);
    cub1_ = length(caps.cub1);
    cuu1_ = length(caps.cuu1);
    // cud1 is a line feed on most terminals; output processing is off, so it keeps the column.
    cud1_ = caps.cud1.find('\r') == std::string::npos ? length(caps.cud1) : kNo;
    el_ = caps.bce ? length(caps.el) : kNo;
    sixteen_ = caps.colors >= 16;
    static const Utf8Lengths utf8;
    glyph_ = caps.utf8 ? utf8.length.data() : nullptr;
  }

  int GlyphLength(std::uint8_t ch) const { return IsBlank(ch) ? 1 : glyph_ ? glyph_[ch] : 1; }
  void Glyph(std::uint8_t ch, std::string& out) const {
    if (IsBlank(ch))
      out.push_back(' ');
    else
      AppendGlyph(caps_, ch, out);
  }
  bool Bce() const { return caps_.bce; }
  // Whether a move may write cells again (and so depend on the colour in effect).
  bool MayWriteAgain(int from, int to) const {
    if (!known_ || from < 0) return false;
    const int fc = from % kScreenCols, tc = to % kScreenCols;
    return (tc > fc && tc - fc <= 8) || (tc < fc && tc <= 8);
  }
  int El() const { return el_; }
  int Ech(int n) const { return caps_.bce ? caps_.param.ech.Cost(n) : kNo; }

  // The cheapest move from cell `from` (-1: unknown place) to cell `to`, the cells in
  // between written again in `pen` where that is cheapest. Ties keep the earlier way.
  int Move(int from, int to, int pen, MoveChoice* choice) const {
    if (from == to) {
      if (choice) *choice = MoveChoice{};
      return 0;
    }
    // The same moves are priced again and again (in every order, from every way): the last
    // ones are remembered. The colour in effect matters only where cells may be written again.
    const int key_pen = MayWriteAgain(from, to) ? pen : -2;
    Remembered& slot = remembered_[static_cast<std::size_t>((from * 31 + to * 7 + key_pen) & (kRemembered - 1))];
    if (!choice && slot.from == from && slot.to == to && slot.pen == key_pen) return slot.cost;
    MoveChoice c;
    const int r = to / kScreenCols, col = to % kScreenCols;
    int best = caps_.param.cup.Cost(r, col);
    c.absolute = 1;
    if (to == 0 && home_ < best) {
      best = home_;
      c.absolute = 2;
    }
    if (from >= 0) {
      MoveChoice rel;
      const int v = VerticalCost(from / kScreenCols, r, rel.v);
      const int h = v < best ? HorizontalCost(r, from % kScreenCols, col, pen, rel) : kNo;
      if (v + h < best) {
        best = v + h;
        c = rel;
      }
    }
    if (choice) *choice = c;
    slot = {from, to, key_pen, best};
    return best;
  }

  void WriteMove(int from, int to, int pen, std::string& out) const {
    if (from == to) return;
    MoveChoice c;
    Move(from, to, pen, &c);
    const int r = to / kScreenCols, col = to % kScreenCols;
    if (c.absolute == 1) {
      caps_.param.cup.Append(out, r, col);
      return;
    }
    if (c.absolute == 2) {
      out += caps_.home;
      return;
    }
    const int fr = from / kScreenCols, fc = from % kScreenCols;
    const int dv = r > fr ? r - fr : fr - r;
    switch (c.v) {
      case Vertical::kNone: break;
      case Vertical::kDown1: Repeat(caps_.cud1, dv, out); break;
      case Vertical::kDown: caps_.param.cud.Append(out, dv); break;
      case Vertical::kUp1: Repeat(caps_.cuu1, dv, out); break;
      case Vertical::kUp: caps_.param.cuu.Append(out, dv); break;
      case Vertical::kVpa: caps_.param.vpa.Append(out, r); break;
    }
    int from_col = fc;
    if (c.cr) {
      out += caps_.cr;
      from_col = 0;
    }
    const int dh = col > from_col ? col - from_col : from_col - col;
    switch (c.h) {
      case Horizontal::kNone: break;
      case Horizontal::kRight1: Repeat(caps_.cuf1, dh, out); break;
      case Horizontal::kRight: caps_.param.cuf.Append(out, dh); break;
      case Horizontal::kLeft1: Repeat(caps_.cub1, dh, out); break;
      case Horizontal::kLeft: caps_.param.cub.Append(out, dh); break;
      case Horizontal::kHpa: caps_.param.hpa.Append(out, col); break;
      case Horizontal::kAgain:
        for (int cc = from_col; cc < col; ++cc) Glyph(image_.cells[static_cast<std::size_t>(r * kScreenCols + cc)].ch, out);
        break;
    }
  }

  // --- colours ---

  int SgrCost(int from, int to) const {
    if (from == to) return 0;
    if (!caps_.ansi_sgr) return static_cast<int>(AttributeString(to).size());
    const Sgr t = Parts(to);
    const int reset = 10 + (t.bold ? 2 : 0) + (t.blink ? 2 : 0);
    if (from < 0) return reset;
    const Sgr f = Parts(from);
    int count = 0, chars = 0;
    if (t.bold != f.bold) ++count, chars += t.bold ? 1 : 2;
    if (t.blink != f.blink) ++count, chars += t.blink ? 1 : 2;
    if (t.fg != f.fg) ++count, chars += 2;
    if (t.bg != f.bg) ++count, chars += 2;
    const int delta = 3 + chars + count - 1;
    return delta <= reset ? delta : reset;
  }

  void WriteSgr(int from, int to, std::string& out) const {
    if (from == to) return;
    if (!caps_.ansi_sgr) {
      out += AttributeString(to);
      return;
    }
    const Sgr t = Parts(to);
    out += "\x1b[";
    bool first = true;
    auto param = [&](int n) {
      if (!first) out.push_back(';');
      first = false;
      AppendNumber(out, n);
    };
    if (from < 0 || !DeltaCheaper(from, to)) {
      param(0);
      if (t.bold) param(1);
      if (t.blink) param(5);
      param(t.fg);
      param(t.bg);
    } else {
      const Sgr f = Parts(from);
      if (t.bold != f.bold) param(t.bold ? 1 : 22);
      if (t.blink != f.blink) param(t.blink ? 5 : 25);
      if (t.fg != f.fg) param(t.fg);
      if (t.bg != f.bg) param(t.bg);
    }
    out.push_back('m');
  }

  bool Sixteen() const { return sixteen_; }

 private:
  struct Sgr {
    int fg, bg;
    bool bold, blink;
  };

  Sgr Parts(int attr) const {
    const int fg = attr & 15;
    Sgr s;
    s.fg = sixteen_ && (fg & 8) ? 90 + AnsiColour(fg & 7) : 30 + AnsiColour(fg & 7);
    s.bg = 40 + AnsiColour((attr >> 4) & 7);
    s.bold = !sixteen_ && (fg & 8) != 0;  // 8-colour terminals: bold gives the bright colours
    s.blink = (attr & 0x80) != 0;
    return s;
  }

  bool DeltaCheaper(int from, int to) const {
    const Sgr t = Parts(to), f = Parts(from);
    int count = 0, chars = 0;
    if (t.bold != f.bold) ++count, chars += t.bold ? 1 : 2;
    if (t.blink != f.blink) ++count, chars += t.blink ? 1 : 2;
    if (t.fg != f.fg) ++count, chars += 2;
    if (t.bg != f.bg) ++count, chars += 2;
    return 3 + chars + count - 1 <= 10 + (t.bold ? 2 : 0) + (t.blink ? 2 : 0);
  }

  // Whatever the entry offers, from a clean start each time.
  const std::string& AttributeString(int attr) const {
    const std::size_t a = static_cast<std::size_t>(attr);
    if (caps_.attribute_known[a]) return caps_.attribute_strings[a];
    std::string& out = caps_.attribute_strings[a];
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool bold = !sixteen_ && (fg & 8) != 0;
    out = caps_.sgr0;
    if (bold || (caps_.colors == 0 && (fg & 8))) out += caps_.bold;
    if (attr & 0x80) out += caps_.blink;
    if (caps_.colors >= 8 && !caps_.setaf.empty()) {
      out += TerminfoParam(caps_.setaf, sixteen_ ? AnsiColour(fg) : AnsiColour(fg & 7));
      out += TerminfoParam(caps_.setab, AnsiColour(bg));
    } else if (caps_.colors >= 8 && !caps_.setf.empty()) {
      // setf/setb number the colours as DOS does.
      out += TerminfoParam(caps_.setf, sixteen_ ? fg : fg & 7);
      out += TerminfoParam(caps_.setb, bg);
    } else if (caps_.colors == 0 && bg != 0) {
      out += caps_.rev;
    }
    caps_.attribute_known[a] = true;
    return out;
  }

  static void Repeat(const std::string& s, int n, std::string& out) {
    for (int i = 0; i < n; ++i) out += s;
  }

  int VerticalCost(int from, int to, Vertical& kind) const {
    kind = Vertical::kNone;
    if (from == to) return 0;
    int best = kNo;
    auto take = [&](int cost, Vertical k) {
      if (cost < best) {
        best = cost;
        kind = k;
      }
    };
    const int n = to > from ? to - from : from - to;
    if (to > from) {
      if (cud1_ < kNo) take(n * cud1_, Vertical::kDown1);
      take(caps_.param.cud.Cost(n), Vertical::kDown);
    } else {
      if (cuu1_ < kNo) take(n * cuu1_, Vertical::kUp1);
      take(caps_.param.cuu.Cost(n), Vertical::kUp);
    }
    take(caps_.param.vpa.Cost(to), Vertical::kVpa);
    return best;
  }

  // Along row `row` from column `from` to `to`; fills in c.h and c.cr.
  int HorizontalCost(int row, int from, int to, int pen, MoveChoice& c) const {
    c.h = Horizontal::kNone;
    c.cr = false;
    if (from == to) return 0;
    int best = kNo;
    auto take = [&](int cost, Horizontal k, bool cr) {
      if (cost < best) {
        best = cost;
        c.h = k;
        c.cr = cr;
      }
    };
    if (to > from) {
      Right(row, from, to, pen, take, 0, false);
    } else {
      const int n = from - to;
      if (cub1_ < kNo) take(n * cub1_, Horizontal::kLeft1, false);
      take(caps_.param.cub.Cost(n), Horizontal::kLeft, false);
      if (cr_ < kNo) {
        if (to == 0)
          take(cr_, Horizontal::kNone, true);
        else
          Right(row, 0, to, pen, take, cr_, true);
      }
    }
    take(caps_.param.hpa.Cost(to), Horizontal::kHpa, false);
    return best;
  }

  template <typename Take>
  void Right(int row, int from, int to, int pen, Take& take, int extra, bool cr) const {
    const int n = to - from;
    if (cuf1_ < kNo) take(extra + n * cuf1_, Horizontal::kRight1, cr);
    take(extra + caps_.param.cuf.Cost(n), Horizontal::kRight, cr);
    if (known_ && pen >= 0 && n <= 8) {
      // The cells in between again, where they show in the current colour.
      int bytes = 0;
      for (int c = from; c < to && bytes < kNo; ++c) {
        const Cell cell = image_.cells[static_cast<std::size_t>(row * kScreenCols + c)];
        if (IsBlank(cell.ch) ? ((cell.attr ^ pen) & 0x70) == 0 : cell.attr == pen)
          bytes += GlyphLength(cell.ch);
        else
          bytes = kNo;
      }
      take(extra + bytes, Horizontal::kAgain, cr);
    }
    if (cr) take(extra + caps_.param.hpa.Cost(to), Horizontal::kHpa, cr);
  }

  struct Remembered {
    int from = -3, to = -3, pen = -3, cost = 0;
  };
  static constexpr int kRemembered = 256;
  mutable std::array<Remembered, kRemembered> remembered_{};
  const TermCaps& caps_;
  const ScreenImage& image_;
  bool known_;
  int home_, cr_, cuf1_, cub1_, cuu1_, cud1_, el_;
  bool sixteen_;
  const std::uint8_t* glyph_;
};

// --- the search for the cheapest frame ----------------------------------------------------
//
// The changed cells are drawn row by row, left to right, the rows from a starting row on,
// wrapping round to the top. For one such order the cheapest bytes are found by a search
// over (cursor, colour) after each changed cell: a glyph is written in its colour; a blank
// keeps the colour in effect when that shows its background, else takes its background
// with the foreground and blink kept or taken from the next glyph to draw (or from the
// cell under the cursor at the end); a run of blanks may be erased (ech, el) from where it
// starts, from the first blank of that background before it, or from the one nearest the
// cursor, up to the end of the run, of the last run of changed blanks in that stretch, or
// of the row; a colour change goes before or after the move it comes with, whichever lets
// the move cost less. At the end the cursor goes to its place in the colour of the cell
// there. Where a single way goes on writing cells in the colour in effect, they are taken
// in one step.

struct Step {
  int cost;
  int erases;           // on equal bytes, the way with fewer erases is kept
  std::int16_t cursor;  // cell, -1 unknown
  std::int16_t pen;     // attribute, -1 unknown
  int node;             // how it got here, -1 the start
};

struct Node {
  int parent;
  std::int16_t at;    // the first cell written, or where an erase starts
  std::int16_t end;   // the last cell written
  std::int16_t pen;
  std::int16_t last;  // erase: the last column erased by ech, kScreenCols by el; -1 a write
  bool sgr_first;
};

// Where a run of changed blanks may be erased instead: the starts and ends worth trying.
struct EraseOption {
  int starts[3];
  int count_starts = 0;
  int first = 0;  // the first blank of the stretch
  bool first_run = false;
  int ends[3];         // last column (kScreenCols: el)
  std::size_t done[3];  // changed cells covered
  int count_ends = 0;
};

struct Scratch {
  std::array<char, kCells> changed{};
  unsigned frame = 0;
  std::array<EraseOption, kCells> erase{};
  std::array<unsigned, kCells> erase_frame{};
  std::array<std::int16_t, kCells> row_cells{};  // changed cells, row after row
  std::array<int, kScreenRows + 1> row_start{};    // where each row's start in row_cells
  std::array<int, kScreenRows> first_glyph{};  // per row: the colour of its first changed glyph, -1 none
  std::vector<std::int16_t> ahead;  // per changed cell of a row: the attribute needed next, -1 none
  std::vector<std::vector<Step>> steps;  // ways after each changed cell of a row
  std::vector<Step> ways;
  std::vector<Node> nodes;
  // Per row, the ways out of it for the ways into it met so far (costs relative to the
  // cheapest way in) and the colour needed after it.
  struct Seen {
    int next;
    std::vector<std::array<int, 4>> in;
    std::vector<Step> out;
  };
  std::array<std::vector<Seen>, kScreenRows> seen;
};

class Search {
 public:
  Search(const Painter& painter, const ScreenImage& image, const TermState& state, Scratch& s, bool visible, int target)
      : p_(painter), image_(image), s_(s), visible_(visible), target_(target) {
    start_.cost = 0;
    start_.erases = 0;
    start_.cursor = static_cast<std::int16_t>(state.row >= 0 && state.col >= 0 ? state.row * kScreenCols + state.col : -1);
    start_.pen = static_cast<std::int16_t>(state.attr);
    start_.node = -1;
  }

  // The cheapest frame drawing the rows from `first_row` on; fills `end` and returns its
  // cost (the cursor's visibility and shape not counted). With `record` it keeps the way
  // (nodes) for writing; without, it only prices, and remembers each row's outcome for the
  // ways into it it has seen, so that other orders reuse it.
  int Run(int first_row, bool record, Step& end, bool& end_sgr_first) {
    record_ = record;
    int order[kScreenRows];
    int n = 0;
    for (int k = 0; k < kScreenRows; ++k) {
      const int r = (first_row + k) % kScreenRows;
      if (s_.row_start[static_cast<std::size_t>(r) + 1] > s_.row_start[static_cast<std::size_t>(r)]) order[n++] = r;
    }
    // The colour needed after each row: the first glyph of the rows after it, else the
    // cell under the cursor.
    int after[kScreenRows];
    int next = visible_ ? image_.cells[static_cast<std::size_t>(target_)].attr : -1;
    for (int k = n; k-- > 0;) {
      after[k] = next;
      if (s_.first_glyph[static_cast<std::size_t>(order[k])] >= 0) next = s_.first_glyph[static_cast<std::size_t>(order[k])];
    }
    std::vector<Step>& ways = s_.ways;
    ways.assign(1, start_);
    for (int k = 0; k < n; ++k) Row(order[k], after[k], ways);
    int best = kNo;
    end.erases = kNo;
    for (const Step& st : ways) {
      int cost = st.cost;
      bool sgr_first = false;
      if (visible_) cost += MoveAndSgr(st.cursor, target_, st.pen, image_.cells[static_cast<std::size_t>(target_)].attr, sgr_first);
      if (cost < best || (cost == best && st.erases < end.erases)) {
        best = cost;
        end = st;
        end_sgr_first = sgr_first;
      }
    }
    return best;
  }

 private:
  // The ways into row r become the ways out of it.
  void Row(int r, int next, std::vector<Step>& ways) {
    const int next_after = next;
    const std::size_t first = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r)]);
    const std::size_t m = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r) + 1]) - first;
    int least = kNo, fewest = kNo;
    for (const Step& st : ways) {
      least = std::min(least, st.cost);
      fewest = std::min(fewest, st.erases);
    }
    std::vector<Scratch::Seen>& seen = s_.seen[static_cast<std::size_t>(r)];
    if (!record_) {
      for (const Scratch::Seen& known : seen) {
        if (known.next != next_after || known.in.size() != ways.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < ways.size() && same; ++k)
          same = Relative(ways[k], least, fewest) == known.in[k];
        if (!same) continue;
        ways = known.out;
        for (Step& st : ways) {
          st.cost += least;
          st.erases += fewest;
        }
        return;
      }
    }
    const std::int16_t* cells = &s_.row_cells[first];
    s_.ahead.resize(m);
    for (std::size_t i = m; i-- > 0;) {
      s_.ahead[i] = static_cast<std::int16_t>(next);
      const Cell want = image_.cells[static_cast<std::size_t>(cells[i])];
      if (!IsBlank(want.ch)) next = want.attr;
    }
    if (s_.steps.size() < m + 1) s_.steps.resize(m + 1);
    for (std::size_t i = 0; i <= m; ++i) s_.steps[i].clear();
    s_.steps[0] = ways;
    for (std::size_t i = 0; i < m; ++i) Visit(i, cells[i]);
    if (!record_) {
      Scratch::Seen known;
      known.next = next_after;
      for (const Step& st : ways) known.in.push_back(Relative(st, least, fewest));
      known.out = s_.steps[m];
      for (Step& st : known.out) {
        st.cost -= least;
        st.erases -= fewest;
      }
      seen.push_back(std::move(known));
    }
    ways = s_.steps[m];
  }

  static std::array<int, 4> Relative(const Step& st, int least, int fewest) {
    return {st.cursor, st.pen, st.cost - least, st.erases - fewest};
  }

  // The ways at changed cell `cell` (the i-th of its row) go on past it.
  void Visit(std::size_t i, int cell) {
    const Cell want = image_.cells[static_cast<std::size_t>(cell)];
    const int after = cell % kScreenCols == kScreenCols - 1 ? -1 : cell + 1;
    const bool blank = IsBlank(want.ch);
    EraseOption erase;
    if (blank && p_.Bce()) erase = EraseOptionsAt(cell);
    std::vector<Step>& here = s_.steps[i];
    if (here.size() == 1 && erase.count_ends == 0 && Extend(i, here[0], cell, want, after)) return;
    for (std::size_t k = 0; k < here.size(); ++k) {
      const Step from = here[k];
      if (!blank) {
        Go(i + 1, from, cell, want.attr, p_.GlyphLength(want.ch), after, -1);
        continue;
      }
      Pens pens;
      BlankPens(from.pen, want.attr, s_.ahead[i], pens);
      for (int j = 0; j < pens.count; ++j) Go(i + 1, from, cell, pens.pen[j], 1, after, -1);
      if (erase.count_ends == 0) continue;
      // Also from the blank nearest the cursor's column: a vertical move alone gets there.
      int starts = erase.count_starts;
      if (erase.first_run && from.cursor >= 0) {
        const int near = std::clamp(from.cursor % kScreenCols, erase.first, cell % kScreenCols);
        if (near != erase.starts[0] && near != erase.first) erase.starts[starts++] = near;
      }
      const int row_base = cell - cell % kScreenCols;
      int moves[2][3];
      for (int st = 0; st < starts; ++st)
        for (int j = 0; j < pens.count; ++j) {
          bool sgr_first = false;
          moves[j][st] = MoveAndSgr(from.cursor, row_base + erase.starts[st], from.pen, pens.pen[j], sgr_first);
        }
      // Each end from the start where the move and the erase together cost least (on a tie
      // the later start: the cursor stays nearer).
      for (int e = 0; e < erase.count_ends; ++e) {
        const int last = erase.ends[e];
        for (int j = 0; j < pens.count; ++j) {
          int chosen = -1, least = kNo;
          for (int st = 0; st < starts; ++st) {
            const int length = last == kScreenCols ? p_.El() : p_.Ech(last - erase.starts[st] + 1);
            const int cost = moves[j][st] + length;
            if (cost < least || (cost == least && erase.starts[st] > erase.starts[chosen])) {
              least = cost;
              chosen = st;
            }
          }
          if (chosen < 0 || least >= kNo) continue;
          const int at = row_base + erase.starts[chosen];
          const int length = last == kScreenCols ? p_.El() : p_.Ech(last - erase.starts[chosen] + 1);
          Go(i + erase.done[e], from, at, pens.pen[j], length, at, last);
        }
      }
    }
  }

 private:
  // A blank shows only its background: the colour in effect where it does, else its
  // background with the foreground and blink kept or taken from the colour needed next.
  static void BlankPens(int pen, int want, int ahead, Pens& pens) {
    const int bg = want & 0x70;
    if (pen >= 0 && (pen & 0x70) == bg) {
      pens.Add(pen);
      return;
    }
    pens.Add(pen < 0 ? want : (pen & 0x8F) | bg);
    if (ahead >= 0) pens.Add((ahead & 0x8F) | bg);
  }

  // The one way there is writes this cell where the cursor is, in the colour in effect:
  // its last write takes the cell too.
  bool Extend(std::size_t i, const Step& from, int cell, Cell want, int after) {
    if (from.cursor != cell || from.pen < 0) return false;
    if (IsBlank(want.ch) ? ((from.pen ^ want.attr) & 0x70) != 0 : from.pen != want.attr) return false;
    Step next = from;
    next.cost += p_.GlyphLength(want.ch);
    next.cursor = static_cast<std::int16_t>(after);
    Node* n = record_ && from.node >= 0 ? &s_.nodes[static_cast<std::size_t>(from.node)] : nullptr;
    if (!record_) {
    } else if (n && n->last < 0 && n->end == cell - 1 && from.node + 1 == static_cast<int>(s_.nodes.size()))
      n->end = static_cast<std::int16_t>(cell);
    else
      next.node = NewNode(from.node, cell, from.pen, -1, false);
    s_.steps[i + 1].push_back(next);
    return true;
  }

  int MoveAndSgr(int from, int to, int pen, int q, bool& sgr_first) const {
    sgr_first = false;
    int move = p_.Move(from, to, pen, nullptr);
    if (q != pen && move > 0 && p_.MayWriteAgain(from, to)) {
      const int other = p_.Move(from, to, q, nullptr);
      if (other < move) {
        move = other;
        sgr_first = true;
      }
    }
    return move + p_.SgrCost(pen, q);
  }

  // Moves to `at`, takes colour q and pays `bytes` more (a glyph or an erase); the result
  // goes to step i with the cursor at `cursor`.
  void Go(std::size_t i, const Step& from, int at, int q, int bytes, int cursor, int last) {
    bool sgr_first = false;
    const int cost = from.cost + MoveAndSgr(from.cursor, at, from.pen, q, sgr_first) + bytes;
    const int erases = from.erases + (last >= 0 ? 1 : 0);
    std::vector<Step>& to = s_.steps[i];
    // A way to the same place is no better when another gets there for less, with the
    // colour change between them paid.
    for (Step& st : to) {
      if (st.cursor != cursor) continue;
      if (st.pen == q) {
        if (cost < st.cost || (cost == st.cost && erases < st.erases)) {
          st.cost = cost;
          st.erases = erases;
          st.node = NewNode(from.node, at, q, last, sgr_first);
        }
        return;
      }
      if (st.cost + p_.SgrCost(st.pen, q) <= cost) return;
    }
    to.push_back({cost, erases, static_cast<std::int16_t>(cursor), static_cast<std::int16_t>(q),
                  NewNode(from.node, at, q, last, sgr_first)});
  }

  int NewNode(int parent, int at, int pen, int last, bool sgr_first) {
    if (!record_) return -1;
    s_.nodes.push_back({parent, static_cast<std::int16_t>(at), static_cast<std::int16_t>(at),
                        static_cast<std::int16_t>(pen), static_cast<std::int16_t>(last), sgr_first});
    return static_cast<int>(s_.nodes.size()) - 1;
  }

  // At the first of a run of changed blanks: the erases that may replace writing them.
  // An erase that cannot cost less than writing the blanks it covers is not tried.
  // Worked out once a frame for each cell (the drawing order does not change them).
  const EraseOption& EraseOptionsAt(int cell) {
    const std::size_t i = static_cast<std::size_t>(cell);
    EraseOption& o = s_.erase[i];
    if (s_.erase_frame[i] != s_.frame) {
      s_.erase_frame[i] = s_.frame;
      o = EraseOption{};
      EraseOptions(cell, o);
    }
    return o;
  }

  // At the first of a run of changed blanks: the erases that may replace writing them.
  // Only the first run of a stretch of blanks of one background may start before itself
  // (over blanks already shown) or reach past its end (to the last run of the stretch, or
  // by el to the row's end): from a later run such an erase is no better than from the
  // first. An erase that cannot cost less than writing the blanks it covers is not tried.
  void EraseOptions(int cell, EraseOption& o) const {
    const int row = cell / kScreenCols, col = cell % kScreenCols;
    const int base = row * kScreenCols;
    const int bg = image_.cells[static_cast<std::size_t>(cell)].attr & 0x70;
    auto blank = [&](int c) {
      const Cell x = image_.cells[static_cast<std::size_t>(base + c)];
      return IsBlank(x.ch) && (x.attr & 0x70) == bg;
    };
    auto changed = [&](int c) { return s_.changed[static_cast<std::size_t>(base + c)] != 0; };
    if (col > 0 && blank(col - 1) && changed(col - 1)) return;  // inside a run: its start decides
    int first = col;
    bool first_run = true;
    while (first > 0 && blank(first - 1)) {
      --first;
      first_run = first_run && !changed(first);
    }
    o.starts[o.count_starts++] = col;
    if (first_run && first < col) o.starts[o.count_starts++] = first;
    o.first = first;
    o.first_run = first_run;
    std::size_t count = 0, run_count = 0;
    int run_end = -1, last = -1;
    int c = col;
    for (; c < kScreenCols && blank(c); ++c) {
      if (!changed(c)) continue;
      ++count;
      last = c;
      if (run_end < 0 && !(c + 1 < kScreenCols && blank(c + 1) && changed(c + 1))) {
        run_end = c;
        run_count = count;
      }
    }
    // Writing a blank costs a byte; an erase is at least its string, and usually a move on.
    auto add = [&](int end, std::size_t done) {
      const int length = end == kScreenCols ? p_.El() : p_.Ech(end - col + 1);
      if (length >= static_cast<int>(done) + 3) return;
      o.ends[o.count_ends] = end;
      o.done[o.count_ends++] = done;
    };
    add(run_end, run_count);
    if (!first_run) return;
    if (last != run_end) add(last, count);
    if (c == kScreenCols && p_.El() < kNo) add(kScreenCols, count);
  }

  const Painter& p_;
  const ScreenImage& image_;
  Scratch& s_;
  bool visible_;
  int target_;
  Step start_;
  bool record_ = false;
};

bool CursorShown(const ScreenImage& image) { return (image.cursor_start & kCursorHidden) == 0; }

// Where the visible cursor goes (a cell of the grid).
int CursorCell(const ScreenImage& image) {
  int row = image.cursor_row - 1, col = image.cursor_col - 1;
  row = row < 0 ? 0 : row >= kScreenRows ? kScreenRows - 1 : row;
  col = col < 0 ? 0 : col >= kScreenCols ? kScreenCols - 1 : col;
  return row * kScreenCols + col;
}

void CursorMode(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out) {
  const bool visible = CursorShown(image);
  const bool tall = static_cast<std::int8_t>(image.cursor_end - image.cursor_start) >= 4;
  if (visible != (state.visible == 1)) {
    out += visible ? caps.cnorm : caps.civis;
    state.visible = visible ? 1 : 0;
    // Without Ss the shape rides on cnorm/cvvis: cnorm gives the normal one, and the Linux
    // console's resets its size, so that is sent again.
    if (visible && caps.ss.empty()) state.tall = caps.linux_shape ? -1 : 0;
  }
  if (visible && state.tall != (tall ? 1 : 0)) {
    if (!caps.ss.empty())
      caps.param.ss.Append(out, tall ? 2 : 4);  // steady block, steady underline
    else if (caps.linux_shape)
      out += tall ? "\x1b[?6c" : "\x1b[?2c";
    else if (!caps.cvvis.empty())
      out += tall ? caps.cvvis : caps.cnorm;
    state.tall = tall ? 1 : 0;
  }
}

}  // namespace

// A whole picture, or a change of many rows, is drawn top down: a saved move is little
// beside it, and the rows arrive in order. A smaller change may also be drawn from another
// changed row on, wrapping round to the top (ending near the cursor can save its move
// back); ties go to the plain order.
void RenderFrame(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out) {
  constexpr int kMaxRowsToReorder = 12;
  static Scratch scratch;
  Scratch& s = scratch;
  ++s.frame;
  // Auto-wrap for good and no delayed wrap: the last cell would scroll, so it is left alone.
  const bool skip_corner = caps.am && caps.rmam.empty() && !caps.xenl;
  const int shown_rows = std::clamp(state.rows, 1, kScreenRows);
  const int corner_cell = shown_rows * kScreenCols - 1;
  int rows[kScreenRows];
  int changed_rows = 0;
  int count = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    s.row_start[static_cast<std::size_t>(r)] = count;
    const std::size_t base = static_cast<std::size_t>(r * kScreenCols);
    if (r >= shown_rows ||
        (state.cells_known && std::memcmp(&state.cells[base], &image.cells[base], kScreenCols * sizeof(Cell)) == 0)) {
      std::memset(&s.changed[base], 0, kScreenCols);
      continue;
    }
    for (int c = 0; c < kScreenCols; ++c) {
      const std::size_t i = base + static_cast<std::size_t>(c);
      const bool changed = (!state.cells_known || !LookAlike(state.cells[i], image.cells[i])) &&
                           !(skip_corner && static_cast<int>(i) == corner_cell);
      s.changed[i] = changed;
      if (changed) s.row_cells[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(i);
    }
    if (count > s.row_start[static_cast<std::size_t>(r)]) rows[changed_rows++] = r;
  }
  s.row_start[kScreenRows] = count;
  const bool visible = CursorShown(image);
  const int target = CursorCell(image);
  const Painter painter(caps, state, image);
  Search search(painter, image, state, s, visible, target);
  s.nodes.clear();
  for (int r = 0; r < kScreenRows; ++r) {
    s.seen[static_cast<std::size_t>(r)].clear();
    int glyph = -1;
    for (int k = s.row_start[static_cast<std::size_t>(r)]; k < s.row_start[static_cast<std::size_t>(r) + 1] && glyph < 0; ++k) {
      const Cell c = image.cells[static_cast<std::size_t>(s.row_cells[static_cast<std::size_t>(k)])];
      if (!IsBlank(c.ch)) glyph = c.attr;
    }
    s.first_glyph[static_cast<std::size_t>(r)] = glyph;
  }
  // Priced in every order first, the rows' outcomes shared between orders; the cheapest
  // order is then searched again, keeping the way.
  const int tries = state.cells_known && changed_rows <= kMaxRowsToReorder && changed_rows > 0 ? changed_rows : 1;
  int chosen = changed_rows > 0 ? rows[0] : 0;
  if (tries > 1) {
    int best = kNo, fewest = kNo;
    for (int t = 0; t < tries; ++t) {
      Step e{};
      bool sgr_first = false;
      const int cost = search.Run(rows[t], false, e, sgr_first);
      if (cost < best || (cost == best && e.erases < fewest)) {
        best = cost;
        fewest = e.erases;
        chosen = rows[t];
      }
    }
  }
  Step end{};
  bool end_sgr_first = false;
  search.Run(chosen, true, end, end_sgr_first);

  // Write the cheapest one out.
  std::vector<int> path;
  for (int n = end.node; n >= 0; n = s.nodes[static_cast<std::size_t>(n)].parent) path.push_back(n);
  int cursor = state.row >= 0 && state.col >= 0 ? state.row * kScreenCols + state.col : -1;
  int pen = state.attr;
  auto go = [&](int at, int q, bool sgr_first) {
    if (sgr_first) {
      painter.WriteSgr(pen, q, out);
      painter.WriteMove(cursor, at, q, out);
    } else {
      painter.WriteMove(cursor, at, pen, out);
      painter.WriteSgr(pen, q, out);
    }
    pen = q;
    cursor = at;
  };
  for (std::size_t k = path.size(); k-- > 0;) {
    const Node& n = s.nodes[static_cast<std::size_t>(path[k])];
    go(n.at, n.pen, n.sgr_first);
    if (n.last < 0) {
      for (int c = n.at; c <= n.end; ++c) painter.Glyph(image.cells[static_cast<std::size_t>(c)].ch, out);
      cursor = n.end % kScreenCols == kScreenCols - 1 ? -1 : n.end + 1;
    } else if (n.last == kScreenCols) {
      out += caps.el;
    } else {
      caps.param.ech.Append(out, n.last - n.at % kScreenCols + 1);
    }
  }
  if (visible) go(target, image.cells[static_cast<std::size_t>(target)].attr, end_sgr_first);
  // What the terminal shows now looks like the image (the skipped corner aside); taking the
  // image's bytes lets the next frame pass over unchanged rows with one comparison.
  const Cell corner = state.cells[static_cast<std::size_t>(corner_cell)];
  const bool corner_kept = skip_corner && !LookAlike(corner, image.cells[static_cast<std::size_t>(corner_cell)]);
  state.cells = image.cells;
  if (corner_kept) state.cells[static_cast<std::size_t>(corner_cell)] = corner;
  state.cells_known = true;
  state.row = cursor < 0 ? -1 : cursor / kScreenCols;
  state.col = cursor < 0 ? -1 : cursor % kScreenCols;
  state.attr = pen;
  CursorMode(caps, state, image, out);
}

}  // namespace platform
