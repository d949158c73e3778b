#include "minimum.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/terminal/terminfo.h"

namespace bench {
namespace {

constexpr int kRows = 25, kCols = 80, kCells = kRows * kCols;
constexpr int kNo = 1 << 20;  // not possible; small enough that a few of them still add up

int Length(const std::string& s) { return s.empty() ? kNo : static_cast<int>(s.size()); }

int ParamLength(const std::string& format, int a, int b = 0) {
  return format.empty() ? kNo : static_cast<int>(platform::TerminfoParam(format, a, b).size());
}

std::vector<int> Table(const std::string& format) {
  std::vector<int> t(kCols + 1);
  for (int n = 0; n <= kCols; ++n) t[static_cast<std::size_t>(n)] = ParamLength(format, n);
  return t;
}

int ColourLength(int colour) { return colour >= 8 ? (colour >= 16 ? 8 : 2) : 2; }
int BackgroundLength(int colour) { return colour >= 8 ? (colour >= 16 ? 8 : 3) : 2; }

// The shorter SGR from pen p to pen q: the differing parameters, or a reset and all of q.
int SgrOf(const Pen& p, const Pen& q) {
  if (p == q) return 0;
  int count = 0, chars = 0;
  auto add = [&](int length) {
    ++count;
    chars += length;
  };
  if (p.bold != q.bold) add(q.bold ? 1 : 2);
  if (p.blink != q.blink) add(q.blink ? 1 : 2);
  if (p.fg != q.fg) add(q.fg < 0 ? 2 : ColourLength(q.fg));
  if (p.bg != q.bg) add(q.bg < 0 ? 2 : BackgroundLength(q.bg));
  const int delta = 3 + chars + count - 1;
  if (!q.bold && !q.blink && q.fg < 0 && q.bg < 0) return std::min(delta, 3);  // ESC [ m
  count = 1;
  chars = 1;
  if (q.bold) add(1);
  if (q.blink) add(1);
  if (q.fg >= 0) add(ColourLength(q.fg));
  if (q.bg >= 0) add(BackgroundLength(q.bg));
  return std::min(delta, 3 + chars + count - 1);
}

// The same, remembered: the search asks for the same few pairs of pens over and over.
int PenIndex(const Pen& p) {
  if (p.fg < -1 || p.fg > 15 || p.bg < -1 || p.bg > 7) return -1;
  return (((p.fg + 1) * 9 + (p.bg + 1)) * 2 + (p.bold ? 1 : 0)) * 2 + (p.blink ? 1 : 0);
}

int Sgr(const Pen& p, const Pen& q) {
  constexpr int kPens = 17 * 9 * 4;
  static std::vector<std::int16_t> memo(kPens * kPens, -1);
  const int a = PenIndex(p), b = PenIndex(q);
  if (a < 0 || b < 0) return SgrOf(p, q);
  std::int16_t& m = memo[static_cast<std::size_t>(a * kPens + b)];
  if (m < 0) m = static_cast<std::int16_t>(SgrOf(p, q));
  return m;
}

std::uint32_t PenKey(const Pen& p) {
  return static_cast<std::uint32_t>((p.fg + 1) | (p.bg + 1) << 9 | (p.bold ? 1 : 0) << 18 | (p.blink ? 1 : 0) << 19);
}
Pen KeyPen(std::uint32_t k) {
  Pen p;
  p.fg = static_cast<int>(k & 511) - 1;
  p.bg = static_cast<int>((k >> 9) & 511) - 1;
  p.bold = (k >> 18) & 1;
  p.blink = (k >> 19) & 1;
  return p;
}

// The search for one order of the rows: states (cursor, pen) per number of cells done.
class Search {
 public:
  Search(const TermCosts& tc, const Picture& before, const Picture& after, const std::vector<char>& changed,
         int first_row)
      : tc_(tc), after_(after), changed_(changed), first_row_(first_row) {
    max_reprint_ = *std::max_element(tc.cup.begin(), tc.cup.end());
    order_of_.resize(kCells);
    for (int i = 0; i < kCells; ++i) order_of_[static_cast<std::size_t>(CellAt(i))] = i;
    next_changed_.assign(kCells + 1, kCells);
    for (int i = kCells - 1; i >= 0; --i)
      next_changed_[static_cast<std::size_t>(i)] =
          changed[static_cast<std::size_t>(CellAt(i))] ? i : next_changed_[static_cast<std::size_t>(i) + 1];
    start_cursor_ = before.row * kCols + before.col;
    start_pen_ = before.pen;
  }

  using Bucket = std::unordered_map<std::uint64_t, long>;

  long Run() {
    std::map<int, Bucket> buckets;
    Push(buckets[0], start_cursor_, start_pen_, 0);
    long best = -1;
    while (!buckets.empty()) {
      const int k = buckets.begin()->first;
      std::vector<State> states;
      for (const auto& [key, cost] : buckets.begin()->second)
        states.push_back({static_cast<int>(key >> 32) - 1, KeyPen(static_cast<std::uint32_t>(key)), cost});
      buckets.erase(buckets.begin());
      const int x = next_changed_[static_cast<std::size_t>(k)];
      if (x == kCells) {
        for (const State& st : states) {
          const long total = st.cost + Final(st.cursor, st.pen);
          if (best < 0 || total < best) best = total;
        }
        continue;
      }
      const int cell = CellAt(x);
      const Look& look = after_.cells[static_cast<std::size_t>(cell)];
      Reach(k, cell, look, states).PushAll(buckets[x + 1], cell % kCols == kCols - 1 ? -1 : cell + 1, look.bytes);
      if (look.blank && tc_.caps.bce) Erases(buckets, k, x, cell, states);
    }
    return best;
  }

 private:
  int CellAt(int i) const { return ((first_row_ + i / kCols) % kRows) * kCols + i % kCols; }

  static void Push(Bucket& bucket, int cursor, const Pen& pen, long cost) {
    const std::uint64_t key = static_cast<std::uint64_t>(cursor + 1) << 32 | PenKey(pen);
    auto [it, fresh] = bucket.emplace(key, cost);
    if (!fresh && cost < it->second) it->second = cost;
  }

  // What a move costs, worked out once for every pen: the cheapest way that writes no cell
  // again, and the ways that do, each with the pen its cells need.
  struct Quote {
    int plain = kNo;
    struct Again {
      int cost = kNo;
      bool glyph = false;  // the pen must be `look` exactly; otherwise only its background counts
      Pen look;
    } again[5];
    int count = 0;
    int For(const Pen& pen) const {
      int best = plain;
      for (int i = 0; i < count; ++i)
        if (again[i].cost < best && (again[i].glyph ? pen == again[i].look : pen.bg == again[i].look.bg))
          best = again[i].cost;
      return best;
    }
    // The SGR to q sent before or after the move, whichever lets it cost less.
    int With(const Pen& pen, const Pen& q) const { return std::min(For(pen), For(q)); }
  };

  struct State {
    int cursor;
    Pen pen;
    long cost;
  };

  // The cheapest way, over all states, to each pen that shows `look` at cell `at`: its own
  // pen for a glyph; for a blank every foreground, bold and blink over its background, but
  // only the pen in effect when it shows the blank and no move comes first (changing the pen
  // there is never cheaper than changing it right after: the same SGR; before a move it may
  // let the move write cells again). Moves are priced once per state, SGRs once per pen.
  struct Best {
    long cost[17][2][2];  // by foreground + 1, bold, blink
    bool any[17][2][2] = {};
    int bg = -1;

    void Take(const Pen& p, long c) {
      long& slot = cost[p.fg + 1][p.bold][p.blink];
      bool& used = any[p.fg + 1][p.bold][p.blink];
      if (!used || c < slot) slot = c;
      used = true;
    }
    void PushAll(Bucket& bucket, int cursor, long extra) const {
      for (int fg = 0; fg < 17; ++fg)
        for (int bold = 0; bold < 2; ++bold)
          for (int blink = 0; blink < 2; ++blink)
            if (any[fg][bold][blink])
              Push(bucket, cursor, Pen{fg - 1, bg, bold != 0, blink != 0}, cost[fg][bold][blink] + extra);
    }
  };

  Best Reach(int k, int at, const Look& look, const std::vector<State>& states) const {
    Best best;
    best.bg = look.pen.bg;
    std::vector<std::pair<Pen, long>> moved;  // pen in effect, least cost with the move paid
    for (const State& st : states) {
      const Quote move = Move(k, st.cursor, at);
      if (!look.blank) {
        best.Take(look.pen, st.cost + move.With(st.pen, look.pen) + Sgr(st.pen, look.pen));
        continue;
      }
      if (st.pen.bg == look.pen.bg && st.cursor == at) {
        best.Take(st.pen, st.cost);
        continue;
      }
      if (st.pen.bg == look.pen.bg) best.Take(st.pen, st.cost + move.For(st.pen));
      // Any pen over this background moves alike, except where the move writes glyphs again.
      int any_pen = move.plain;
      for (int i = 0; i < move.count; ++i)
        if (!move.again[i].glyph && move.again[i].look.bg == look.pen.bg) any_pen = std::min(any_pen, move.again[i].cost);
      const long c = st.cost + std::min(move.For(st.pen), any_pen);
      bool found = false;
      for (auto& [p, least] : moved)
        if (p == st.pen) {
          least = std::min(least, c);
          found = true;
        }
      if (!found) moved.push_back({st.pen, c});
      for (int i = 0; i < move.count; ++i) {
        const Quote::Again& a = move.again[i];
        if (a.glyph && a.look.bg == look.pen.bg && a.cost < any_pen)
          best.Take(a.look, st.cost + std::min(move.For(st.pen), a.cost) + Sgr(st.pen, a.look));
      }
    }
    if (look.blank && !moved.empty())
      for (int fg = -1; fg < (tc_.sixteen ? 16 : 8); ++fg)
        for (int bold = 0; bold <= (tc_.sixteen ? 0 : 1); ++bold)
          for (int blink = 0; blink <= 1; ++blink) {
            const Pen q{fg, look.pen.bg, bold != 0, blink != 0};
            long least = -1;
            for (const auto& [p, c] : moved) {
              const long v = c + Sgr(p, q);
              if (least < 0 || v < least) least = v;
            }
            best.Take(q, least);
          }
    return best;
  }

  // At a changed blank that starts a run of changed blanks: erase from any start over the
  // blanks of that background already shown, up to the end of any run of changed blanks in
  // the stretch of such blanks, or to the end of the row.
  void Erases(std::map<int, Bucket>& buckets, int k, int x, int cell, const std::vector<State>& states) {
    const int row = cell / kCols, col = cell % kCols;
    const Look& look = after_.cells[static_cast<std::size_t>(cell)];
    const int bg = look.pen.bg;
    auto blank_here = [&](int c) {
      const Look& l = after_.cells[static_cast<std::size_t>(row * kCols + c)];
      return l.blank && l.pen.bg == bg;
    };
    auto changed_here = [&](int c) { return changed_[static_cast<std::size_t>(row * kCols + c)] != 0; };
    if (col > 0 && blank_here(col - 1) && changed_here(col - 1)) return;  // not the start of a run
    int first = col;
    while (first > 0 && blank_here(first - 1)) --first;
    int end = col;
    while (end + 1 < kCols && blank_here(end + 1)) ++end;
    std::vector<std::pair<int, bool>> ends;  // last column, by el
    for (int c = col; c <= end; ++c)
      if (changed_here(c) && (c == end || !changed_here(c + 1))) ends.push_back({c, false});
    if (end == kCols - 1) ends.push_back({kCols - 1, true});
    for (int s = first; s <= col; ++s) {
      const int at = row * kCols + s;
      const Best best = Reach(k, at, look, states);
      for (const auto& [last, by_el] : ends) {
        const int erase = by_el ? tc_.el : tc_.ech[static_cast<std::size_t>(last - s + 1)];
        if (erase < kNo) best.PushAll(buckets[x + (last - col) + 1], at, erase);
      }
    }
  }

  long Final(int cur, const Pen& pen) const {
    if (!after_.visible) return 0;
    const int target = after_.row * kCols + after_.col;
    return Move(kCells, cur, target).With(pen, after_.pen) + Sgr(pen, after_.pen);
  }

  // Writing again cells [from, to) of the row: each must already show its final look, all
  // in one pen. No longer than the dearest absolute move: that one is always there.
  bool Again(int k, int row, int from, int to, int extra, Quote& quote) const {
    if (to - from > max_reprint_) return false;
    Quote::Again a;
    a.cost = extra;
    bool any = false, glyph = false;
    for (int c = from; c < to; ++c) {
      const int cell = row * kCols + c;
      if (changed_[static_cast<std::size_t>(cell)] && order_of_[static_cast<std::size_t>(cell)] >= k) return false;
      const Look& look = after_.cells[static_cast<std::size_t>(cell)];
      if (!any) {
        a.look = look.pen;
        any = true;
      }
      if (look.pen.bg != a.look.bg) return false;
      if (!look.blank) {
        if (glyph && !(look.pen == a.look)) return false;
        if (!glyph) a.look = look.pen;
        glyph = true;
      }
      a.cost += look.bytes;
    }
    a.glyph = glyph;
    if (a.cost < quote.plain) quote.again[quote.count++] = a;
    return true;
  }

  Quote Move(int k, int from, int to) const {
    Quote q;
    if (from == to) {
      q.plain = 0;
      return q;
    }
    const int r = to / kCols, c = to % kCols;
    q.plain = tc_.cup[static_cast<std::size_t>(to)];
    if (tc_.home < kNo) {
      const int v = tc_.home + Vertical(0, r);
      q.plain = std::min(q.plain, v + Right(0, c));
      if (c > 0) Again(k, r, 0, c, v, q);
    }
    if (from >= 0) {
      const int fr = from / kCols, fc = from % kCols;
      const int v = Vertical(fr, r);
      q.plain = std::min(q.plain, v + Horizontal(fc, c));
      if (c > fc) {
        Again(k, r, fc, c, v, q);   // down or up, then along the row
        Again(k, fr, fc, c, v, q);  // along the row, then down or up
      }
      if (c > 0 && c <= fc && tc_.cr < kNo) {
        Again(k, r, 0, c, v + tc_.cr, q);
        Again(k, fr, 0, c, v + tc_.cr, q);
      }
    }
    return q;
  }

  int Vertical(int from, int to) const {
    if (from == to) return 0;
    const int n = std::abs(to - from);
    const std::size_t un = static_cast<std::size_t>(n);
    if (to > from) return std::min({tc_.cud1 < kNo ? n * tc_.cud1 : kNo, tc_.cud[un], tc_.vpa[static_cast<std::size_t>(to)]});
    return std::min({tc_.cuu1 < kNo ? n * tc_.cuu1 : kNo, tc_.cuu[un], tc_.vpa[static_cast<std::size_t>(to)]});
  }

  // Along a row without writing cells again.
  int Horizontal(int from, int to) const {
    if (from == to) return 0;
    const int n = std::abs(to - from);
    const std::size_t un = static_cast<std::size_t>(n);
    const int hpa = tc_.hpa[static_cast<std::size_t>(to)];
    const int back = tc_.cr < kNo ? tc_.cr + Right(0, to) : kNo;
    if (to > from) return std::min({tc_.cuf1 < kNo ? n * tc_.cuf1 : kNo, tc_.cuf[un], hpa, back});
    return std::min({tc_.cub1 < kNo ? n * tc_.cub1 : kNo, tc_.cub[un], hpa, back});
  }

  int Right(int from, int to) const {
    if (from == to) return 0;
    const int n = to - from;
    const std::size_t un = static_cast<std::size_t>(n);
    return std::min({tc_.cuf1 < kNo ? n * tc_.cuf1 : kNo, tc_.cuf[un], tc_.hpa[static_cast<std::size_t>(to)]});
  }

  const TermCosts& tc_;
  const Picture& after_;
  const std::vector<char>& changed_;
  int first_row_;
  int max_reprint_ = 0;
  std::vector<int> order_of_;
  std::vector<int> next_changed_;
  int start_cursor_ = 0;
  Pen start_pen_;
};

bool LooksAlike(const Look& a, const Look& b) {
  if (a.blank && b.blank) return a.pen.bg == b.pen.bg;
  return a.blank == b.blank && a.cp == b.cp && a.pen == b.pen;
}

int CursorModeCost(const TermCosts& tc, const Picture& before, const Picture& after) {
  int cost = 0;
  if (before.visible && !after.visible) cost += tc.civis;
  if (!before.visible && after.visible) {
    cost += tc.cnorm;
    if (tc.caps.linux_shape) cost += tc.shape;  // its cnorm resets the size
  }
  if (after.visible && before.shape != after.shape && !tc.caps.ss.empty()) cost += tc.shape;
  return cost;
}

}  // namespace

bool LoadTermCosts(const char* term, TermCosts& tc, std::string& error) {
  if (!platform::LoadTermCaps(term, -1, tc.caps, error)) return false;
  const platform::TermCaps& c = tc.caps;
  if (!c.ansi_sgr) {
    error = std::string(term) + ": the minimum is worked out for ECMA-48 colours only";
    return false;
  }
  tc.cup.resize(kCells);
  for (int r = 0; r < kRows; ++r)
    for (int col = 0; col < kCols; ++col) tc.cup[static_cast<std::size_t>(r * kCols + col)] = ParamLength(c.cup, r, col);
  tc.hpa = Table(c.hpa);
  tc.vpa = Table(c.vpa);
  tc.cuf = Table(c.cuf);
  tc.cub = Table(c.cub);
  tc.cuu = Table(c.cuu);
  tc.cud = Table(c.cud);
  tc.ech = Table(c.bce ? c.ech : std::string());
  tc.home = Length(c.home);
  tc.cr = Length(c.cr);
  tc.cuf1 = Length(c.cuf1);
  tc.cub1 = Length(c.cub1);
  tc.cuu1 = Length(c.cuu1);
  tc.cud1 = c.cud1.find('\r') == std::string::npos ? Length(c.cud1) : kNo;
  tc.el = c.bce ? Length(c.el) : kNo;
  tc.civis = static_cast<int>(c.civis.size());
  tc.cnorm = static_cast<int>(c.cnorm.size());
  tc.cvvis = static_cast<int>(c.cvvis.size());
  tc.shape = !c.ss.empty() ? ParamLength(c.ss, 4) : c.linux_shape ? 5 : 0;
  tc.sixteen = c.colors >= 16;
  return true;
}

long MinimumBytes(const TermCosts& tc, const Picture& before, const Picture& after) {
  std::vector<char> changed(kCells, 0);
  std::vector<int> rows;
  for (int r = 0; r < kRows; ++r) {
    bool any = false;
    for (int c = 0; c < kCols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * kCols + c);
      changed[i] = !LooksAlike(before.cells[i], after.cells[i]);
      any = any || changed[i];
    }
    if (any) rows.push_back(r);
  }
  if (rows.empty()) rows.push_back(0);
  long best = -1;
  for (int first_row : rows) {
    const long cost = Search(tc, before, after, changed, first_row).Run();
    if (best < 0 || cost < best) best = cost;
  }
  return best + CursorModeCost(tc, before, after);
}

}  // namespace bench
