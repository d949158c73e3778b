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

std::array<int, 4> Relative(const Way& w, int least, int fewest) {
  return {w.cursor, w.pen, w.cost - least, w.erases - fewest};
}

}  // namespace

Search::Search(Prices& prices, const ScreenImage& image, SearchState& s, int start_cursor, int start_pen,
               bool visible, int target)
    : prices_(prices), image_(image), s_(s), visible_(visible), target_(target) {
  start_ = {0, 0, static_cast<std::int16_t>(start_cursor), static_cast<std::int16_t>(start_pen), -1};
}

int Search::Run(int first_row, bool record, Way& end, bool& end_sgr_first) {
  record_ = record;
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
  std::vector<Way>& ways = s_.ways;
  ways.assign(1, start_);
  for (int k = 0; k < n; ++k) DrawRow(order[k], pen_after[k], ways);
  int best = kImpossible;
  end.erases = kImpossible;
  const int target_pen = image_.cells[static_cast<std::size_t>(target_)].attr;
  for (const Way& w : ways) {
    int cost = w.cost;
    bool sgr_first = false;
    if (visible_) cost += MoveAndSgrCost(w.cursor, target_, w.pen, target_pen, sgr_first);
    if (cost < best || (cost == best && w.erases < end.erases)) {
      best = cost;
      end = w;
      end_sgr_first = sgr_first;
    }
  }
  return best;
}

// The ways into row r become the ways out of it.
void Search::DrawRow(int r, int pen_after, std::vector<Way>& ways) {
  const std::size_t first = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r)]);
  const std::size_t m = static_cast<std::size_t>(s_.row_start[static_cast<std::size_t>(r) + 1]) - first;
  int least = kImpossible, fewest = kImpossible;
  for (const Way& w : ways) {
    least = std::min(least, w.cost);
    fewest = std::min(fewest, w.erases);
  }
  std::vector<SearchState::RowOutcome>& outcomes = s_.row_outcomes[static_cast<std::size_t>(r)];
  if (!record_) {
    for (const SearchState::RowOutcome& known : outcomes) {
      if (known.pen_after != pen_after || known.in.size() != ways.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < ways.size() && same; ++k) same = Relative(ways[k], least, fewest) == known.in[k];
      if (!same) continue;
      ways = known.out;
      for (Way& w : ways) {
        w.cost += least;
        w.erases += fewest;
      }
      return;
    }
  }
  const std::int16_t* cells = &s_.changed_cells[first];
  s_.pen_ahead.resize(m);
  int next = pen_after;
  for (std::size_t i = m; i-- > 0;) {
    s_.pen_ahead[i] = static_cast<std::int16_t>(next);
    const Cell want = image_.cells[static_cast<std::size_t>(cells[i])];
    if (!IsBlank(want.ch)) next = want.attr;
  }
  if (s_.ways_after.size() < m + 1) s_.ways_after.resize(m + 1);
  for (std::size_t i = 0; i <= m; ++i) s_.ways_after[i].clear();
  s_.ways_after[0] = ways;
  for (std::size_t i = 0; i < m; ++i) DrawCell(i, cells[i]);
  if (!record_) {
    SearchState::RowOutcome known;
    known.pen_after = pen_after;
    for (const Way& w : ways) known.in.push_back(Relative(w, least, fewest));
    known.out = s_.ways_after[m];
    for (Way& w : known.out) {
      w.cost -= least;
      w.erases -= fewest;
    }
    outcomes.push_back(std::move(known));
  }
  ways = s_.ways_after[m];
}

// The ways at changed cell `cell` (the i-th of its row) go on past it.
void Search::DrawCell(std::size_t i, int cell) {
  const Cell want = image_.cells[static_cast<std::size_t>(cell)];
  const int after = cell % kScreenCols == kScreenCols - 1 ? -1 : cell + 1;
  const bool blank = IsBlank(want.ch);
  EraseChoices erase;
  if (blank && prices_.Bce()) erase = EraseChoicesAt(cell);
  std::vector<Way>& here = s_.ways_after[i];
  if (here.size() == 1 && erase.end_count == 0 && ExtendWrite(i, here[0], cell, want, after)) return;
  for (std::size_t k = 0; k < here.size(); ++k) {
    const Way from = here[k];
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

// The one way there is writes this cell where the cursor is, in the colour in effect: its
// last stroke takes the cell too.
bool Search::ExtendWrite(std::size_t i, const Way& from, int cell, Cell want, int after) {
  if (from.cursor != cell || from.pen < 0 || !PenShows(from.pen, want)) return false;
  Way next = from;
  next.cost += prices_.GlyphLength(want.ch);
  next.cursor = static_cast<std::int16_t>(after);
  if (record_) {
    Stroke* s = from.stroke >= 0 ? &s_.strokes[static_cast<std::size_t>(from.stroke)] : nullptr;
    if (s && s->kind == Stroke::Kind::kWrite && s->last_cell == cell - 1 &&
        from.stroke + 1 == static_cast<int>(s_.strokes.size()))
      s->last_cell = static_cast<std::int16_t>(cell);
    else
      next.stroke = AddStroke(from.stroke, cell, from.pen, Stroke::Kind::kWrite, 0, false);
  }
  s_.ways_after[i + 1].push_back(next);
  return true;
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
  std::vector<Way>& to = s_.ways_after[i];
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
  to.push_back({cost, erases, static_cast<std::int16_t>(cursor), static_cast<std::int16_t>(new_pen),
                AddStroke(from.stroke, at, new_pen, kind, erase_count, sgr_first)});
}

int Search::AddStroke(int parent, int at, int pen, Stroke::Kind kind, int erase_count, bool sgr_first) {
  if (!record_) return -1;
  s_.strokes.push_back({parent, static_cast<std::int16_t>(at), static_cast<std::int16_t>(at),
                        static_cast<std::int16_t>(erase_count), static_cast<std::int16_t>(pen), kind, sgr_first});
  return static_cast<int>(s_.strokes.size()) - 1;
}

// At the first of a run of changed blanks: the erases that may replace writing them.
// Worked out once a frame for each cell (the drawing order does not change them).
const EraseChoices& Search::EraseChoicesAt(int cell) {
  const std::size_t i = static_cast<std::size_t>(cell);
  EraseChoices& o = s_.erase_choices[i];
  if (s_.erase_frame[i] != s_.frame_number) {
    s_.erase_frame[i] = s_.frame_number;
    o = EraseChoices{};
    FindEraseChoices(cell, o);
  }
  return o;
}

// Only the first run of a stretch of blanks of one background may start before itself
// (over blanks already shown) or reach past its end (to the last run of the stretch, or by
// el to the row's end): from a later run such an erase is no better than from the first. An
// erase that cannot cost less than writing the blanks it covers is not tried.
void Search::FindEraseChoices(int cell, EraseChoices& o) {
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
  o.starts[o.start_count++] = col;
  if (first_run && first < col) o.starts[o.start_count++] = first;
  o.stretch_first = first;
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
  auto add = [&](int end, std::size_t covered) {
    const int length = end == kScreenCols ? prices_.El() : prices_.Ech(end - col + 1);
    if (length >= static_cast<int>(covered) + 3) return;
    o.ends[o.end_count] = end;
    o.covered[o.end_count++] = covered;
  };
  add(run_end, run_count);
  if (!first_run) return;
  if (last != run_end) add(last, count);
  if (c == kScreenCols && prices_.El() < kImpossible) add(kScreenCols, count);
}

}  // namespace platform
