#include "platform/terminal_render.h"

#include <cstdlib>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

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
std::string Param(const std::string& format, int a) { return TerminfoParam(format, a); }
std::string Param2(const std::string& format, int a, int b) { return TerminfoParam(format, a, b); }

bool IsBlank(std::uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Two cells look alike: blanks only need the same background.
bool LookAlike(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return ((a.attr ^ b.attr) & 0x70) == 0;
  return a.ch == b.ch && a.attr == b.attr;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  if (s.empty()) return out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void KeepShorter(std::string& best, bool& have, std::string candidate) {
  if (!have || candidate.size() < best.size()) {
    best = std::move(candidate);
    have = true;
  }
}

// Horizontal move within the row from `from` to `to`, or printing the cells in between
// again when they are known and drawn in the current attribute.
std::string Horizontal(const TermCaps& caps, const TermState& state, int row, int from, int to, bool& ok) {
  ok = true;
  if (from == to) return {};
  std::string best;
  bool have = false;
  int n = to > from ? to - from : from - to;
  if (to > from) {
    if (!caps.cuf1.empty()) KeepShorter(best, have, Repeat(caps.cuf1, n));
    if (!caps.cuf.empty()) KeepShorter(best, have, Param(caps.cuf, n));
    if (state.cells_known && n <= 8) {
      std::string again;
      bool usable = true;
      for (int c = from; c < to && usable; ++c) {
        const Cell& cell = state.cells[static_cast<std::size_t>(row * kScreenCols + c)];
        usable = cell.attr == state.attr || (IsBlank(cell.ch) && ((cell.attr ^ state.attr) & 0x70) == 0);
        if (usable) AppendGlyph(caps, cell.ch, again);
      }
      if (usable) KeepShorter(best, have, again);
    }
  } else {
    if (!caps.cub1.empty()) KeepShorter(best, have, Repeat(caps.cub1, n));
    if (!caps.cub.empty()) KeepShorter(best, have, Param(caps.cub, n));
    if (!caps.cr.empty()) {
      bool sub_ok = false;
      std::string rest = Horizontal(caps, state, row, 0, to, sub_ok);
      if (sub_ok) KeepShorter(best, have, caps.cr + rest);
    }
  }
  if (!caps.hpa.empty()) KeepShorter(best, have, Param(caps.hpa, to));
  ok = have;
  return best;
}

std::string Vertical(const TermCaps& caps, int from, int to, bool& ok) {
  ok = true;
  if (from == to) return {};
  std::string best;
  bool have = false;
  int n = to > from ? to - from : from - to;
  if (to > from) {
    // cud1 is a line feed on most terminals; output processing is off, so it keeps the column.
    if (!caps.cud1.empty() && caps.cud1.find('\r') == std::string::npos) KeepShorter(best, have, Repeat(caps.cud1, n));
    if (!caps.cud.empty()) KeepShorter(best, have, Param(caps.cud, n));
  } else {
    if (!caps.cuu1.empty()) KeepShorter(best, have, Repeat(caps.cuu1, n));
    if (!caps.cuu.empty()) KeepShorter(best, have, Param(caps.cuu, n));
  }
  if (!caps.vpa.empty()) KeepShorter(best, have, Param(caps.vpa, to));
  ok = have;
  return best;
}

void AppendSgrNumber(std::string& params, int n) {
  if (!params.empty()) params.push_back(';');
  params += std::to_string(n);
}

}  // namespace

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
  caps.ansi_sgr = caps.colors >= 8 && Param(caps.setaf, 1) == "\x1b[31m" && Param(caps.setab, 4) == "\x1b[44m" &&
                  caps.bold == "\x1b[1m" && caps.blink == "\x1b[5m" &&
                  (caps.colors < 16 || Param(caps.setaf, 9) == "\x1b[91m");
  return true;
}

namespace {

// The cheapest bytes that take the cursor from where the state has it to (row, col).
std::string MoveString(const TermCaps& caps, const TermState& state, int row, int col) {
  if (state.row == row && state.col == col) return {};
  std::string best = Param2(caps.cup, row, col);
  if (row == 0 && col == 0 && !caps.home.empty() && caps.home.size() < best.size()) best = caps.home;
  if (state.row >= 0 && state.col >= 0) {
    bool v_ok = false, h_ok = false;
    std::string v = Vertical(caps, state.row, row, v_ok);
    std::string h = Horizontal(caps, state, row, state.col, col, h_ok);
    if (v_ok && h_ok && v.size() + h.size() < best.size()) best = v + h;
  }
  return best;
}

}  // namespace

void AppendMove(const TermCaps& caps, TermState& state, int row, int col, std::string& out) {
  out += MoveString(caps, state, row, col);
  state.row = row;
  state.col = col;
}

void AppendAttribute(const TermCaps& caps, TermState& state, int attr, std::string& out) {
  if (state.attr == attr) return;
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  const bool blink = (attr & 0x80) != 0;
  const bool sixteen = caps.colors >= 16;
  const bool bold = !sixteen && (fg & 8) != 0;  // 8-colour terminals: bold gives the bright colours
  if (caps.ansi_sgr) {
    std::string params;
    const int fg_code = sixteen && (fg & 8) ? 90 + AnsiColour(fg & 7) : 30 + AnsiColour(fg & 7);
    const int bg_code = 40 + AnsiColour(bg);
    if (state.attr < 0) {
      AppendSgrNumber(params, 0);
      if (bold) AppendSgrNumber(params, 1);
      if (blink) AppendSgrNumber(params, 5);
      AppendSgrNumber(params, fg_code);
      AppendSgrNumber(params, bg_code);
    } else {
      const int was = state.attr, was_fg = was & 15, was_bg = (was >> 4) & 7;
      const bool was_blink = (was & 0x80) != 0, was_bold = !sixteen && (was_fg & 8) != 0;
      const int was_fg_code = sixteen && (was_fg & 8) ? 90 + AnsiColour(was_fg & 7) : 30 + AnsiColour(was_fg & 7);
      if (bold != was_bold) AppendSgrNumber(params, bold ? 1 : 22);
      if (blink != was_blink) AppendSgrNumber(params, blink ? 5 : 25);
      if (fg_code != was_fg_code) AppendSgrNumber(params, fg_code);
      if (bg != was_bg) AppendSgrNumber(params, bg_code);
    }
    if (!params.empty()) out += "\x1b[" + params + "m";
  } else {
    // Whatever the entry offers, from a clean start each time.
    out += caps.sgr0;
    if (bold || (caps.colors == 0 && (fg & 8))) out += caps.bold;
    if (blink) out += caps.blink;
    if (caps.colors >= 8 && !caps.setaf.empty()) {
      out += Param(caps.setaf, sixteen ? AnsiColour(fg) : AnsiColour(fg & 7));
      out += Param(caps.setab, AnsiColour(bg));
    } else if (caps.colors >= 8 && !caps.setf.empty()) {
      // setf/setb number the colours as DOS does.
      out += Param(caps.setf, sixteen ? fg : fg & 7);
      out += Param(caps.setb, bg);
    } else if (caps.colors == 0 && bg != 0) {
      out += caps.rev;
    }
  }
  state.attr = attr;
}

namespace {

// One way of drawing a frame. RenderFrame draws it several ways and sends the shortest.
struct Plan {
  int first_row = 0;       // rows from here to the bottom, then from the top down
  bool fg_ahead = false;   // a blank that needs a colour change anyway takes the foreground
                           // and blink of the next glyph, saving that glyph's change
};

struct Pass {
  const TermCaps& caps;
  TermState& state;
  const ScreenImage& image;
  Plan plan;
  std::string& out;
  bool skip_corner;  // auto-wrap for good and no delayed wrap: the last cell would scroll
  // NextNeed's last answer, good while drawing has not passed the place it was found at
  // (draw order position k * kScreenCols + c; past the end for the cursor's cell).
  int need_at = -1;
  int need_attr = -1;
};

int RowAt(const Plan& plan, int k) { return (plan.first_row + k) % kScreenRows; }

bool CursorShown(const ScreenImage& image) { return (image.cursor_start & kCursorHidden) == 0; }

// Where the visible cursor goes (0-based, kept on the grid).
void CursorCell(const ScreenImage& image, int& row, int& col) {
  row = image.cursor_row - 1;
  col = image.cursor_col - 1;
  if (row < 0) row = 0;
  if (row >= kScreenRows) row = kScreenRows - 1;
  if (col < 0) col = 0;
  if (col >= kScreenCols) col = kScreenCols - 1;
}

bool NeedsDrawing(const Pass& p, int r, int c) {
  const std::size_t i = static_cast<std::size_t>(r * kScreenCols + c);
  if (p.state.cells_known && LookAlike(p.state.cells[i], p.image.cells[i])) return false;
  return !(p.skip_corner && r == kScreenRows - 1 && c == kScreenCols - 1);
}

// The attribute the frame needs next after the blank at draw row k, column c: that of the
// next glyph to draw, else that of the cell under the cursor; -1 when nothing needs one.
int NextNeed(Pass& p, int k, int c) {
  if (k * kScreenCols + c < p.need_at) return p.need_attr;
  for (; k < kScreenRows; ++k, c = -1) {
    const int r = RowAt(p.plan, k);
    for (int cc = c + 1; cc < kScreenCols; ++cc) {
      const Cell want = p.image.cells[static_cast<std::size_t>(r * kScreenCols + cc)];
      if (!IsBlank(want.ch) && NeedsDrawing(p, r, cc)) {
        p.need_at = k * kScreenCols + cc;
        p.need_attr = want.attr;
        return want.attr;
      }
    }
  }
  p.need_at = kScreenRows * kScreenCols;
  p.need_attr = -1;
  if (CursorShown(p.image)) {
    int row = 0, col = 0;
    CursorCell(p.image, row, col);
    p.need_attr = p.image.cells[static_cast<std::size_t>(row * kScreenCols + col)].attr;
  }
  return p.need_attr;
}

// A blank shows only its background: keep the current foreground and blink, or take the
// ones needed next when the colour has to change anyway.
int BlankAttribute(Pass& p, int k, int c, int want) {
  const int attr = p.state.attr;
  if (attr >= 0 && ((attr ^ want) & 0x70) == 0) return attr;
  const int ahead = p.plan.fg_ahead ? NextNeed(p, k, c) : -1;
  if (ahead >= 0) return (ahead & 0x8F) | (want & 0x70);
  return attr < 0 ? want : (attr & 0x8F) | (want & 0x70);
}

// At a changed blank: erases the run of blanks in one background around column c when
// that is cheaper than printing it. The erase may start earlier, over cells that already
// show such a blank, where the cursor gets there more cheaply (on a tie, the later start:
// the cursor stays nearer). Returns the last column
// it covered, or -1 when printing is cheaper.
int EraseBlanks(Pass& p, int k, int r, int c) {
  const TermCaps& caps = p.caps;
  TermState& state = p.state;
  const std::size_t row_start = static_cast<std::size_t>(r * kScreenCols);
  const Cell want = p.image.cells[row_start + static_cast<std::size_t>(c)];
  auto same_blank = [&](int col) {
    const Cell cell = p.image.cells[row_start + static_cast<std::size_t>(col)];
    return IsBlank(cell.ch) && ((cell.attr ^ want.attr) & 0x70) == 0;
  };
  int end = c, last_changed = c;
  while (end + 1 < kScreenCols && same_blank(end + 1)) {
    ++end;
    if (!state.cells_known || !LookAlike(state.cells[row_start + static_cast<std::size_t>(end)],
                                         p.image.cells[row_start + static_cast<std::size_t>(end)]))
      last_changed = end;
  }
  int first = c;
  while (state.cells_known && first > 0 && same_blank(first - 1) &&
         LookAlike(state.cells[row_start + static_cast<std::size_t>(first - 1)],
                   p.image.cells[row_start + static_cast<std::size_t>(first - 1)]))
    --first;
  const bool to_eol = end == kScreenCols - 1 && !caps.el.empty();
  if (!to_eol && caps.ech.empty()) return -1;
  std::string best_move, best_erase;
  int start = -1;
  for (int s = first; s <= c; ++s) {
    std::string move = MoveString(caps, state, r, s);
    std::string erase = to_eol ? caps.el : TerminfoParam(caps.ech, last_changed - s + 1);
    if (start < 0 || move.size() + erase.size() <= best_move.size() + best_erase.size()) {
      best_move = std::move(move);
      best_erase = std::move(erase);
      start = s;
    }
  }
  // Printing costs a byte a cell; erasing leaves the cursor behind, so allow for a move.
  const std::size_t print = MoveString(caps, state, r, c).size() + static_cast<std::size_t>(last_changed - c + 1);
  if (best_move.size() + best_erase.size() + 4 >= print) return -1;
  AppendMove(caps, state, r, start, p.out);
  AppendAttribute(caps, state, BlankAttribute(p, k, c, want.attr), p.out);
  p.out += best_erase;
  const int last = to_eol ? kScreenCols - 1 : last_changed;
  for (int i = start; i <= last; ++i)
    state.cells[row_start + static_cast<std::size_t>(i)] = Cell{0x20, static_cast<std::uint8_t>(state.attr)};
  return last;
}

void DrawCells(Pass& p) {
  const TermCaps& caps = p.caps;
  TermState& state = p.state;
  for (int k = 0; k < kScreenRows; ++k) {
    const int r = RowAt(p.plan, k);
    for (int c = 0; c < kScreenCols; ++c) {
      if (!NeedsDrawing(p, r, c)) continue;
      const std::size_t i = static_cast<std::size_t>(r * kScreenCols + c);
      const Cell want = p.image.cells[i];
      if (IsBlank(want.ch) && caps.bce) {
        int last = EraseBlanks(p, k, r, c);
        if (last >= 0) {
          c = last;
          continue;
        }
      }
      AppendMove(caps, state, r, c, p.out);
      AppendAttribute(caps, state, IsBlank(want.ch) ? BlankAttribute(p, k, c, want.attr) : want.attr, p.out);
      AppendGlyph(caps, want.ch, p.out);
      state.cells[i] = Cell{want.ch, static_cast<std::uint8_t>(state.attr)};
      // After the last column terminals differ on where the cursor is: ask for a fresh move.
      if (c == kScreenCols - 1) {
        state.row = -1;
        state.col = -1;
      } else {
        state.col = c + 1;
      }
    }
  }
  state.cells_known = true;
}

void PlaceCursor(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out) {
  const bool visible = CursorShown(image);
  const bool tall = static_cast<std::int8_t>(image.cursor_end - image.cursor_start) >= 4;
  if (visible) {
    int row = 0, col = 0;
    CursorCell(image, row, col);
    AppendMove(caps, state, row, col, out);
    AppendAttribute(caps, state, image.cells[static_cast<std::size_t>(row * kScreenCols + col)].attr, out);
  }
  if (visible != (state.visible == 1)) {
    out += visible ? caps.cnorm : caps.civis;
    state.visible = visible ? 1 : 0;
    // Without Ss the shape rides on cnorm/cvvis (and the Linux console's cnorm resets its
    // size), so it has to be set again.
    if (visible && caps.ss.empty()) state.tall = -1;
  }
  if (visible && state.tall != (tall ? 1 : 0)) {
    if (!caps.ss.empty())
      out += Param(caps.ss, tall ? 2 : 4);  // steady block, steady underline
    else if (caps.linux_shape)
      out += tall ? "\x1b[?6c" : "\x1b[?2c";
    else if (!caps.cvvis.empty())
      out += tall ? caps.cvvis : caps.cnorm;
    state.tall = tall ? 1 : 0;
  }
}

bool RowChanged(const TermState& state, const ScreenImage& image, int r) {
  if (!state.cells_known) return true;
  for (int c = 0; c < kScreenCols; ++c) {
    const std::size_t i = static_cast<std::size_t>(r * kScreenCols + c);
    if (!LookAlike(state.cells[i], image.cells[i])) return true;
  }
  return false;
}

}  // namespace

// Every cell is drawn the same whatever the order of the rows, so a change is drawn
// starting at each changed row (ending near the cursor can save its move) with and
// without looking ahead for colours, and the shortest is sent; ties go to the plain order.
// A whole picture, or a change of many rows, is drawn top down: a saved move is little
// beside it, each plan costs a pass over the grid, and the rows arrive in order.
void RenderFrame(const TermCaps& caps, TermState& state, const ScreenImage& image, std::string& out) {
  constexpr int kMaxRowsToReorder = 12;
  const bool skip_corner = caps.am && caps.rmam.empty() && !caps.xenl;
  bool changed[kScreenRows];
  int changed_rows = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    changed[r] = RowChanged(state, image, r);
    changed_rows += changed[r] ? 1 : 0;
  }
  const bool reorder = state.cells_known && changed_rows <= kMaxRowsToReorder;
  std::string best;
  TermState best_state;
  bool have = false;
  for (bool fg_ahead : {false, true}) {
    for (int first_row = 0; first_row < kScreenRows; ++first_row) {
      if (first_row > 0 && (!reorder || !changed[first_row])) continue;
      TermState trial = state;
      std::string bytes;
      Pass pass{caps, trial, image, Plan{first_row, fg_ahead}, bytes, skip_corner};
      DrawCells(pass);
      PlaceCursor(caps, trial, image, bytes);
      if (!have || bytes.size() < best.size()) {
        best = std::move(bytes);
        best_state = trial;
        have = true;
      }
    }
  }
  out += best;
  state = best_state;
}

}  // namespace platform
