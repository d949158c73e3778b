/*
 * Implements Prices: each terminal string's length is priced once in the constructor, with an
 * empty string priced kImpossible so it never wins. MoveCost weighs an absolute move (cup or home)
 * against a vertical part plus a horizontal part, possibly after a carriage return, and keeps each
 * result in a small hashed table. WriteMove asks MoveCost again for the chosen way and writes
 * exactly that, so the price and the written bytes come from the same decision. WriteSgr writes
 * either the terminal's own attribute string or an ECMA-48 SGR, choosing between changed
 * parameters and a full reset by the same rule SgrCost uses.
 */
#include "platform/terminal/render_prices.h"

#include <charconv>

namespace platform {
namespace {

// An empty capability means the terminal lacks it; kImpossible keeps every way that needs it from
// being chosen.
int Length(const std::string& s) { return s.empty() ? kImpossible : static_cast<int>(s.size()); }

void AppendNumber(std::string& out, int n) {
  // Twelve characters hold any int, including the sign of the most negative one.
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

void Repeat(const std::string& s, int n, std::string& out) {
  for (int i = 0; i < n; ++i) out += s;
}

}  // namespace

Prices::Prices(const TermCaps& caps, const ScreenImage& image, bool shown_known)
    : caps_(caps), image_(image), known_(shown_known) {
  home_ = Length(caps.home);
  cr_ = Length(caps.cr);
  cuf1_ = Length(caps.cuf1);
  cub1_ = Length(caps.cub1);
  cuu1_ = Length(caps.cuu1);
  // cud1 is a line feed on most terminals; output processing is off, so it keeps the column.
  cud1_ = caps.cud1.find('\r') == std::string::npos ? Length(caps.cud1) : kImpossible;
  // el_ is priced only with bce, because the erased cells must take the current background.
  el_ = caps.bce ? Length(caps.el) : kImpossible;
  sixteen_ = caps.colors >= 16;
}

// --- cursor moves ------------------------------------------------------------------------

int Prices::MoveCost(int from, int to, int pen, MoveChoice* choice) {
  // A null choice is reset too, so WriteMove then writes nothing.
  if (from == to) {
    if (choice) *choice = MoveChoice{};
    return 0;
  }
  // The colour in effect matters only where cells may be written again.
  const int key_pen = MayWriteAgain(from, to) ? pen : -2;
  // kRememberedMoves is a power of two, so the mask keeps the index in 0..255 even for negative
  // sums; e.g. from -1, to 0, key_pen -2 gives -33 & 255 = 223.
  const std::size_t index = static_cast<std::size_t>((from * 31 + to * 7 + key_pen) & (kRememberedMoves - 1));
  RememberedMove& slot = remembered_[index];
  std::uint64_t& filled = remembered_filled_[index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  // The slot stores only a cost, so a caller that wants the choice always prices afresh.
  if (!choice && (filled & bit) && slot.from == from && slot.to == to && slot.pen == key_pen) return slot.cost;
  MoveChoice c;
  const int r = to / kScreenCols, col = to % kScreenCols;
  // cup is the baseline; later ways replace it only when strictly cheaper.
  int best = caps_.param.cup.Length(r, col);
  c.absolute = MoveChoice::Absolute::kCup;
  if (to == 0 && home_ < best) {
    best = home_;
    c.absolute = MoveChoice::Absolute::kHome;
  }
  // With an unknown place (-1), only absolute moves are possible.
  if (from >= 0) {
    MoveChoice relative;
    const int v = VerticalCost(from / kScreenCols, r, relative.v);
    // If the vertical part alone already costs as much as the best, no horizontal part can help,
    // so it is not priced.
    const int h = v < best ? HorizontalCost(r, from % kScreenCols, col, pen, relative) : kImpossible;
    if (v + h < best) {
      best = v + h;
      c = relative;
    }
  }
  if (choice) *choice = c;
  // A colliding move simply overwrites the slot.
  slot = {from, to, key_pen, best};
  filled |= bit;
  return best;
}

void Prices::WriteMove(int from, int to, int pen, std::string& out) {
  if (from == to) return;
  MoveChoice c;
  MoveCost(from, to, pen, &c);
  const int r = to / kScreenCols, col = to % kScreenCols;
  if (c.absolute == MoveChoice::Absolute::kCup) {
    caps_.param.cup.Append(out, r, col);
    return;
  }
  if (c.absolute == MoveChoice::Absolute::kHome) {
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
  // After a carriage return the horizontal part is counted from column 0.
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
      // The cells are written in the pen already in effect; RightCost offered kAgain only where
      // PenShows held for each of them.
      for (int cc = from_col; cc < col; ++cc) WriteGlyph(image_.cells[static_cast<std::size_t>(r * kScreenCols + cc)].ch, out);
      break;
  }
}

int Prices::VerticalCost(int from, int to, Vertical& kind) const {
  kind = Vertical::kNone;
  if (from == to) return 0;
  int best = kImpossible;
  auto take = [&](int cost, Vertical k) {
    if (cost < best) {
      best = cost;
      kind = k;
    }
  };
  const int n = to > from ? to - from : from - to;
  if (to > from) {
    // The product is formed only for a real price, so kImpossible is never multiplied.
    if (cud1_ < kImpossible) take(n * cud1_, Vertical::kDown1);
    take(caps_.param.cud.Length(n), Vertical::kDown);
  } else {
    if (cuu1_ < kImpossible) take(n * cuu1_, Vertical::kUp1);
    take(caps_.param.cuu.Length(n), Vertical::kUp);
  }
  take(caps_.param.vpa.Length(to), Vertical::kVpa);
  return best;
}

// Along row `row` from column `from` to `to`; fills in c.h and c.cr.
int Prices::HorizontalCost(int row, int from, int to, int pen, MoveChoice& c) const {
  c.h = Horizontal::kNone;
  c.cr = false;
  if (from == to) return 0;
  int best = kImpossible;
  auto take = [&](int cost, Horizontal k, bool cr) {
    if (cost < best) {
      best = cost;
      c.h = k;
      c.cr = cr;
    }
  };
  if (to > from) {
    RightCost(row, from, to, pen, take, 0, false);
  } else {
    const int n = from - to;
    if (cub1_ < kImpossible) take(n * cub1_, Horizontal::kLeft1, false);
    take(caps_.param.cub.Length(n), Horizontal::kLeft, false);
    // Going left may also be a carriage return followed by a rightward move, or the return alone
    // for column 0.
    if (cr_ < kImpossible) {
      if (to == 0)
        take(cr_, Horizontal::kNone, true);
      else
        RightCost(row, 0, to, pen, take, cr_, true);
    }
  }
  take(caps_.param.hpa.Length(to), Horizontal::kHpa, false);
  return best;
}

template <typename Take>
void Prices::RightCost(int row, int from, int to, int pen, Take& take, int extra, bool cr) const {
  const int n = to - from;
  if (cuf1_ < kImpossible) take(extra + n * cuf1_, Horizontal::kRight1, cr);
  take(extra + caps_.param.cuf.Length(n), Horizontal::kRight, cr);
  // The limit of 8 cells matches MayWriteAgain, so pen is part of the remembered key exactly when
  // this way can be offered.
  if (known_ && pen >= 0 && n <= 8) {
    // The cells in between again, where they show in the current colour.
    int bytes = 0;
    for (int c = from; c < to && bytes < kImpossible; ++c) {
      const Cell cell = image_.cells[static_cast<std::size_t>(row * kScreenCols + c)];
      // One cell that would show wrongly makes the whole rewrite impossible and ends the loop.
      bytes = PenShows(pen, cell) ? bytes + GlyphLength(cell.ch) : kImpossible;
    }
    take(extra + bytes, Horizontal::kAgain, cr);
  }
  if (cr) take(extra + caps_.param.hpa.Length(to), Horizontal::kHpa, cr);
}

// --- colours -----------------------------------------------------------------------------

void Prices::WriteSgr(int from, int to, std::string& out) const {
  if (from == to) return;
  // Without ECMA-48 SGR, `to` indexes the terminal's own attribute strings.
  if (!caps_.ansi_sgr) {
    out += caps_.attribute_strings[static_cast<std::size_t>(to)];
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
  // Same choice as SgrCost, with ties going to the delta. E.g. when only fg and bg change, delta
  // is 3 + 2 + 2 + 1 = 8 bytes against a 10-byte reset.
  if (from < 0 || DeltaLength(Parts(from), t) > ResetLength(t)) {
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

}  // namespace platform
