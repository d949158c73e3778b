#include "platform/terminal/render_search.h"

#include <algorithm>

namespace platform {
namespace {

// The colours a blank may be written in (at most two).
struct PenChoices {
  int pen[2] = {0, 0};
  int count = 0;
  void Add(int p) {
    for (int i = 0; i < count; ++i)
      if (pen[i] == p) return;
    pen[count++] = p;
  }
};

// A blank shows only its background: the colour in effect where it does, else its
// background with the foreground and blink kept or taken from the colour needed next.
PenChoices BlankPens(int pen, int want, int ahead) {
  PenChoices pens;
  const int bg = want & 0x70;
  if (pen >= 0 && (pen & 0x70) == bg) {
    pens.Add(pen);
    return pens;
  }
  pens.Add(pen < 0 ? want : (pen & 0x8F) | bg);
  if (ahead >= 0) pens.Add((ahead & 0x8F) | bg);
  return pens;
}

// A place in `set` for a way of cost `cost`: a free one, else the dearest way's where that
// costs more; null when the set is full of cheaper ways.
Way* SlotFor(WaySet& set, int cost) {
  if (set.count < WaySet::kMax) return &set.way[static_cast<std::size_t>(set.count++)];
  Way* dearest = std::max_element(set.begin(), set.end(), [](const Way& a, const Way& b) { return a.cost < b.cost; });
  return dearest->cost > cost ? dearest : nullptr;
}

}  // namespace

Search::Search(Prices& prices, const ScreenImage& image, SearchState& s, int start_cursor, int start_pen,
               bool visible, int target)
    : prices_(prices), image_(image), s_(s), visible_(visible), target_(target) {
  start_ = {0, 0, static_cast<std::int16_t>(start_cursor), static_cast<std::int16_t>(start_pen), -1};
}

Ending Search::Run(int first_row) {
  int order[kScreenRows];
  int n = 0;
  for (int k = 0; k < kScreenRows; ++k) {
    const int r = (first_row + k) % kScreenRows;
    if (s_.row_start[static_cast<std::size_t>(r) + 1] > s_.row_start[static_cast<std::size_t>(r)]) order[n++] = r;
  }
  // The colour needed after each row: the first glyph of the rows after it, else the
  // cell under the cursor.
  int pen_after[kScreenRows];
  int next = visible_ ? image_.cells[static_cast<std::size_t>(target_)].attr : -1;
  for (int k = n; k-- > 0;) {
    pen_after[k] = next;
    const int glyph = s_.first_glyph_pen[static_cast<std::size_t>(order[k])];
    if (glyph >= 0) next = glyph;
  }
  WaySet& ways = s_.ways;
  ways.count = 1;
  ways.way[0] = start_;
  for (int k = 0; k < n; ++k) DrawRow(order[k], pen_after[k], ways);
  Ending best;
  const int target_pen = image_.cells[static_cast<std::size_t>(target_)].attr;
  for (const Way& w : ways) {
    int cost = w.cost;
    bool sgr_first = false;
    if (visible_) cost += MoveAndSgrCost(w.cursor, target_, w.pen, target_pen, sgr_first);
    if (cost < best.cost || (cost == best.cost && w.erases < best.erases)) {
      best.cost = cost;
      best.erases = w.erases;
      best.way = w;
      best.sgr_first = sgr_first;
    }
  }
  return best;
}

int Search::CheapestStart(const int* rows, int count) {
  if (count < 2) return 0;
  struct Place {
    int cursor, pen;
  };
  Place entry[kScreenRows], exit[kScreenRows];
  for (int k = 0; k < count; ++k) {
    const std::size_t r = static_cast<std::size_t>(rows[k]);
    const int first = s_.changed_cells[static_cast<std::size_t>(s_.row_start[r])];
    const int last = s_.changed_cells[static_cast<std::size_t>(s_.row_start[r + 1] - 1)];
    entry[k] = {first, image_.cells[static_cast<std::size_t>(first)].attr};
    exit[k] = {last % kScreenCols == kScreenCols - 1 ? -1 : last + 1, image_.cells[static_cast<std::size_t>(last)].attr};
  }
  bool sgr_first = false;
  auto join = [&](const Place& from, const Place& to) {
    return MoveAndSgrCost(from.cursor, to.cursor, from.pen, to.pen, sgr_first);
  };
  const Place start{start_.cursor, start_.pen};
  const Place end{target_, image_.cells[static_cast<std::size_t>(target_)].attr};
  auto finish = [&](const Place& from) { return visible_ ? join(from, end) : 0; };
  // Starting at row k instead of the first changes three joins: the start's, the one
  // before row k (now the end's) and the last row's (now into the first row).
  const int plain = join(start, entry[0]) + finish(exit[count - 1]);
  const int wrap = join(exit[count - 1], entry[0]);
  int best = 0, saving = 0;
  for (int k = 1; k < count; ++k) {
    const int change = join(start, entry[k]) + wrap + finish(exit[k - 1]) - plain - join(exit[k - 1], entry[k]);
    if (change < saving) {
      saving = change;
      best = k;
    }
  }
  s_.units += count;
  return best;
}

// The ways into row r become the ways out of it.
void Search::DrawRow(int r, int pen_after, WaySet& ways) {
  const std::size_t first = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r)]);
  const std::size_t m = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r) + 1]) - first;
  const std::int16_t* cells = &s_.changed_cells[first];
  row_cells_ = cells;
  int next = pen_after;
  for (std::size_t i = m; i-- > 0;) {
    s_.pen_ahead[i] = static_cast<std::int16_t>(next);
    const Cell want = image_.cells[static_cast<std::size_t>(cells[i])];
    if (!IsBlank(want.ch)) next = want.attr;
  }
  FindErases(r, m);
  for (std::size_t i = 1; i <= m; ++i) s_.ways_after[i].count = 0;
  s_.ways_after[0] = ways;
  // Where one way alone goes on writing in the colour in effect, it takes the cells in one
  // go; elsewhere every way is taken past the cell.
  for (std::size_t i = 0; i < m;) {
    if (s_.ways_after[i].size() == 1) {
      const std::size_t stop = WriteRun(i, m);
      if (stop > i) {
        i = stop;
        continue;
      }
    }
    DrawCell(i, cells[i]);
    ++i;
  }
  ways = s_.ways_after[m];
}

// Where the runs of changed blanks of row r may be erased instead of written (terminals that
// erase in the current background only), at the first cell of each run. Only the first run
// of a stretch of blanks of one background may start before itself (over blanks already
// shown) or reach past its end (to the last run of the stretch, or by el to the row's end):
// from a later run such an erase is no better than from the first. An erase that cannot cost
// less than writing the blanks it covers is not tried.
void Search::FindErases(int r, std::size_t m) {
  std::fill_n(s_.erase_at.begin(), m, static_cast<std::int8_t>(-1));
  if (!prices_.Bce()) return;
  const int base = r * kScreenCols;
  int count = 0;
  for (std::size_t i = 0; i < m;) {
    const int cell = row_cells_[i];
    const Cell start = image_.cells[static_cast<std::size_t>(cell)];
    if (!IsBlank(start.ch)) {
      ++i;
      continue;
    }
    const int bg = start.attr & 0x70;
    auto blank = [&](int c) {
      const Cell x = image_.cells[static_cast<std::size_t>(base + c)];
      return IsBlank(x.ch) && (x.attr & 0x70) == bg;
    };
    // The run of changed blanks [i, j), columns [k, run_end].
    std::size_t j = i + 1;
    while (j < m && row_cells_[j] == row_cells_[j - 1] + 1 && blank(row_cells_[j] - base)) ++j;
    const int k = cell - base, run_end = row_cells_[j - 1] - base;
    // The stretch of blanks of that background it lies in starts at `first`; the run is
    // the stretch's first when no blank before it changed.
    int first = k;
    bool first_run = true;
    while (first > 0 && blank(first - 1) && first_run) {
      --first;
      first_run = !s_.changed[static_cast<std::size_t>(base + first)];
    }
    std::size_t changed_in_stretch = j - i;
    int last_changed = run_end, end = run_end + 1;
    if (first_run) {
      for (; end < kScreenCols && blank(end); ++end)
        if (s_.changed[static_cast<std::size_t>(base + end)]) {
          ++changed_in_stretch;
          last_changed = end;
        }
    }
    EraseChoices& o = s_.erases[static_cast<std::size_t>(count)];
    o = EraseChoices{};
    o.starts[o.start_count++] = k;
    if (first_run && first < k) o.starts[o.start_count++] = first;
    o.stretch_first = first;
    o.first_run = first_run;
    // Writing a blank costs a byte; an erase is at least its string, and usually a move on.
    auto add = [&](int last, std::size_t covered) {
      const int length = last == kScreenCols ? prices_.El() : prices_.Ech(last - k + 1);
      if (length >= static_cast<int>(covered) + 3) return;
      o.ends[o.end_count] = last;
      o.covered[o.end_count++] = covered;
    };
    add(run_end, j - i);
    if (first_run) {
      if (last_changed != run_end) add(last_changed, changed_in_stretch);
      if (end == kScreenCols && prices_.El() < kImpossible) add(kScreenCols, changed_in_stretch);
    }
    if (o.end_count > 0) s_.erase_at[i] = static_cast<std::int8_t>(count++);
    i = j;
  }
}

// The one way at the i-th changed cell of the row writes on, in the colour in effect, up
// to the (end)-th at most: while the cursor is on each cell, the colour shows it, no erase
// could start there and no other way has got there. Its last stroke takes the cells too.
// Returns the cell it stops at.
std::size_t Search::WriteRun(std::size_t i, std::size_t end) {
  Way w = s_.ways_after[i].way[0];
  if (w.pen < 0) return i;
  std::size_t j = i;
  int cell = w.cursor;
  while (j < end && row_cells_[j] == cell && s_.erase_at[j] < 0 && (j == i || s_.ways_after[j].empty())) {
    const Cell want = image_.cells[static_cast<std::size_t>(cell)];
    if (!PenShows(w.pen, want)) break;
    w.cost += prices_.GlyphLength(want.ch);
    ++j;
    ++cell;
  }
  if (j == i) return i;
  s_.units += static_cast<long>(j - i);
  const int first_cell = row_cells_[i];
  Stroke* s = w.stroke >= 0 ? &s_.strokes[static_cast<std::size_t>(w.stroke)] : nullptr;
  if (!(s && s->kind == Stroke::Kind::kWrite && s->last_cell == first_cell - 1 &&
        w.stroke + 1 == static_cast<int>(s_.strokes.size()))) {
    w.stroke = AddStroke(w.stroke, first_cell, w.pen, Stroke::Kind::kWrite, 0, false);
    s = &s_.strokes.back();
  }
  s->last_cell = static_cast<std::int16_t>(cell - 1);
  w.cursor = static_cast<std::int16_t>(cell % kScreenCols == 0 ? -1 : cell);  // past the last column: unknown
  if (Way* slot = SlotFor(s_.ways_after[j], w.cost)) *slot = w;
  return j;
}

// The ways at changed cell `cell` (the i-th of its row) go on past it.
void Search::DrawCell(std::size_t i, int cell) {
  const Cell want = image_.cells[static_cast<std::size_t>(cell)];
  const int after = cell % kScreenCols == kScreenCols - 1 ? -1 : cell + 1;
  const bool blank = IsBlank(want.ch);
  EraseChoices erase;
  if (s_.erase_at[i] >= 0) erase = s_.erases[static_cast<std::size_t>(s_.erase_at[i])];
  const WaySet& here = s_.ways_after[i];
  s_.units += here.size();
  for (const Way& from : here) {
    if (!blank) {
      AddWay(i + 1, from, cell, want.attr, prices_.GlyphLength(want.ch), after, Stroke::Kind::kWrite, -1);
      continue;
    }
    const PenChoices pens = BlankPens(from.pen, want.attr, s_.pen_ahead[i]);
    for (int j = 0; j < pens.count; ++j)
      AddWay(i + 1, from, cell, pens.pen[j], 1, after, Stroke::Kind::kWrite, -1);
    if (erase.end_count == 0) continue;
    // Also from the blank nearest the cursor's column: a vertical move alone gets there.
    int starts = erase.start_count;
    if (erase.first_run && from.cursor >= 0) {
      const int near = std::clamp(from.cursor % kScreenCols, erase.stretch_first, cell % kScreenCols);
      if (near != erase.starts[0] && near != erase.stretch_first) erase.starts[starts++] = near;
    }
    const int row_base = cell - cell % kScreenCols;
    int moves[2][3];
    for (int st = 0; st < starts; ++st)
      for (int j = 0; j < pens.count; ++j) {
        bool sgr_first = false;
        moves[j][st] = MoveAndSgrCost(from.cursor, row_base + erase.starts[st], from.pen, pens.pen[j], sgr_first);
      }
    // Each end from the start where the move and the erase together cost least (on a tie
    // the later start: the cursor stays nearer).
    for (int e = 0; e < erase.end_count; ++e) {
      const int last = erase.ends[e];
      for (int j = 0; j < pens.count; ++j) {
        int chosen = -1, least = kImpossible;
        for (int st = 0; st < starts; ++st) {
          const int length = last == kScreenCols ? prices_.El() : prices_.Ech(last - erase.starts[st] + 1);
          const int cost = moves[j][st] + length;
          if (cost < least || (cost == least && erase.starts[st] > erase.starts[chosen])) {
            least = cost;
            chosen = st;
          }
        }
        if (chosen < 0 || least >= kImpossible) continue;
        const int at = row_base + erase.starts[chosen];
        if (last == kScreenCols) {
          AddWay(i + erase.covered[e], from, at, pens.pen[j], prices_.El(), at, Stroke::Kind::kEraseLine, 0);
        } else {
          const int count = last - erase.starts[chosen] + 1;
          AddWay(i + erase.covered[e], from, at, pens.pen[j], prices_.Ech(count), at, Stroke::Kind::kEraseChars, count);
        }
      }
    }
  }
}

int Search::MoveAndSgrCost(int from, int to, int pen, int new_pen, bool& sgr_first) {
  sgr_first = false;
  int move = prices_.MoveCost(from, to, pen);
  if (new_pen != pen && move > 0 && prices_.MayWriteAgain(from, to)) {
    const int other = prices_.MoveCost(from, to, new_pen);
    if (other < move) {
      move = other;
      sgr_first = true;
    }
  }
  return move + prices_.SgrCost(pen, new_pen);
}

// Moves to `at`, takes colour `new_pen` and pays `bytes` more (a glyph or an erase); the
// result goes to ways_after[i] with the cursor at `cursor`.
void Search::AddWay(std::size_t i, const Way& from, int at, int new_pen, int bytes, int cursor, Stroke::Kind kind,
                    int erase_count) {
  bool sgr_first = false;
  const int cost = from.cost + MoveAndSgrCost(from.cursor, at, from.pen, new_pen, sgr_first) + bytes;
  const int erases = from.erases + (kind == Stroke::Kind::kWrite ? 0 : 1);
  WaySet& to = s_.ways_after[i];
  // A way to the same place is no better when another gets there for less, with the
  // colour change between them paid.
  for (Way& w : to) {
    if (w.cursor != cursor) continue;
    if (w.pen == new_pen) {
      if (cost < w.cost || (cost == w.cost && erases < w.erases)) {
        w.cost = cost;
        w.erases = erases;
        w.stroke = AddStroke(from.stroke, at, new_pen, kind, erase_count, sgr_first);
      }
      return;
    }
    if (w.cost + prices_.SgrCost(w.pen, new_pen) <= cost) return;
  }
  Way* slot = SlotFor(to, cost);
  if (!slot) return;
  *slot = {cost, erases, static_cast<std::int16_t>(cursor), static_cast<std::int16_t>(new_pen),
           AddStroke(from.stroke, at, new_pen, kind, erase_count, sgr_first)};
}

int Search::AddStroke(int parent, int at, int pen, Stroke::Kind kind, int erase_count, bool sgr_first) {
  s_.strokes.push_back({parent, static_cast<std::int16_t>(at), static_cast<std::int16_t>(at),
                        static_cast<std::int16_t>(erase_count), static_cast<std::int16_t>(pen), kind, sgr_first});
  return static_cast<int>(s_.strokes.size()) - 1;
}

}  // namespace platform
