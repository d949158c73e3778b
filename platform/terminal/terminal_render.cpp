#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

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

// The frame's bytes as they are written, and where they leave the terminal: the cursor's
// cell (-1 unknown) and the colour in effect (-1 unknown).
struct FrameOutput {
  Prices& prices;
  std::string& out;
  int cursor;
  int attr;

  // The cursor to cell `at` and the colour to `new_attr`; the colour change first where
  // that lets the move write cells again for less.
  void MoveTo(int at, int new_attr, bool sgr_first) {
    if (sgr_first) {
      prices.WriteSgr(attr, new_attr, out);
      prices.WriteMove(cursor, at, new_attr, out);
    } else {
      prices.WriteMove(cursor, at, attr, out);
      prices.WriteSgr(attr, new_attr, out);
    }
    attr = new_attr;
    cursor = at;
  }
};

// The whole picture, when nothing on the screen is known (the first picture, after a resize
// or a stop), top down with choices made cell by cell: a glyph in its colour; a stretch of
// blanks in the colour in effect where it shows their background, else their background
// with the foreground and blink in effect or those of the next glyph (the one of the cell
// under the cursor at the end), whichever makes the colour changes shorter; printed or,
// where the terminal erases in colour and that costs less, erased (to the row's end with
// el). `end_attr`: the colour the frame ends in, -1 none.
void DrawWholePicture(const ScreenImage& image, int shown_rows, bool skip_corner, int end_attr, FrameOutput& output,
                      long& units) {
  Prices& prices = output.prices;
  // The colour of the first glyph from each row on.
  int glyph_from[kScreenRows + 1];
  glyph_from[kScreenRows] = end_attr;
  for (int r = kScreenRows; r-- > 0;) {
    glyph_from[r] = glyph_from[r + 1];
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell x = image.cells[static_cast<std::size_t>(r * kScreenCols + c)];
      if (!IsBlank(x.ch)) {
        glyph_from[r] = x.attr;
        break;
      }
    }
  }
  for (int r = 0; r < shown_rows; ++r) {
    const int base = r * kScreenCols;
    const int limit = skip_corner && r == shown_rows - 1 ? kScreenCols - 1 : kScreenCols;
    // Where the next row starts, for the price of leaving this one.
    const int next = r + 1 < shown_rows ? base + kScreenCols : -1;
    for (int c = 0; c < limit;) {
      const Cell x = image.cells[static_cast<std::size_t>(base + c)];
      if (!IsBlank(x.ch)) {
        output.MoveTo(base + c, x.attr, false);
        int e = c;
        for (; e < limit; ++e) {
          const Cell y = image.cells[static_cast<std::size_t>(base + e)];
          if (IsBlank(y.ch) || y.attr != x.attr) break;
          prices.WriteGlyph(y.ch, output.out);
        }
        units += e - c;
        output.cursor = e == kScreenCols ? -1 : base + e;
        c = e;
        continue;
      }
      const int bg = x.attr & 0x70;
      int e = c;
      while (e < limit) {
        const Cell y = image.cells[static_cast<std::size_t>(base + e)];
        if (!IsBlank(y.ch) || (y.attr & 0x70) != bg) break;
        ++e;
      }
      units += e - c;
      int attr = output.attr;
      if (attr < 0 || (attr & 0x70) != bg) {
        int next = glyph_from[r + 1];
        for (int k = e; k < kScreenCols; ++k) {
          const Cell y = image.cells[static_cast<std::size_t>(base + k)];
          if (!IsBlank(y.ch)) {
            next = y.attr;
            break;
          }
        }
        const int kept = attr < 0 ? x.attr : (attr & 0x8F) | bg;
        attr = kept;
        if (next >= 0) {
          const int taken = (next & 0x8F) | bg;
          if (prices.SgrCost(output.attr, taken) + prices.SgrCost(taken, next) <
              prices.SgrCost(output.attr, kept) + prices.SgrCost(kept, next))
            attr = taken;
        }
      }
      // Printed, the cursor ends after the stretch (unknown past the last column); erased,
      // it stays at its start and moves on from there.
      const int to = e < kScreenCols ? base + e : next;
      int print = e - c, erase = kImpossible;
      if (prices.Bce()) {
        const int printed_at = e < kScreenCols ? base + e : -1;
        if (to >= 0) print += prices.MoveCost(printed_at, to, attr);
        const int length = e == kScreenCols ? prices.El() : prices.Ech(e - c);
        if (length < kImpossible) erase = length + (to >= 0 ? prices.MoveCost(base + c, to, attr) : 0);
      }
      output.MoveTo(base + c, attr, false);
      if (erase < print) {
        if (e == kScreenCols)
          output.out += prices.Caps().el;
        else
          prices.Caps().param.ech.Append(output.out, e - c);
      } else {
        for (int k = c; k < e; ++k) output.out.push_back(' ');
        output.cursor = e < kScreenCols ? base + e : -1;
      }
      c = e;
    }
  }
}

// Which cells of the image look different from what the terminal shows, row by row.
// Returns how many rows changed, listed in `rows`.
int FindChanges(const TermState& state, const ScreenImage& image, int shown_rows, bool skip_corner, SearchState& s,
                int* rows) {
  const std::size_t corner = static_cast<std::size_t>(shown_rows * kScreenCols - 1);
  int changed_rows = 0;
  int count = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    const std::size_t row = static_cast<std::size_t>(r);
    s.row_start[row] = count;
    s.first_glyph_pen[row] = -1;
    const std::size_t base = row * kScreenCols;
    // Rows below the terminal's last are never written.
    if (r >= shown_rows || std::memcmp(&state.cells[base], &image.cells[base], kScreenCols * sizeof(Cell)) == 0) {
      std::memset(&s.changed[base], 0, kScreenCols);
      continue;
    }
    for (std::size_t i = base; i < base + kScreenCols; ++i) {
      const bool changed = !LookAlike(state.cells[i], image.cells[i]) && !(skip_corner && i == corner);
      s.changed[i] = changed;
      if (!changed) continue;
      s.changed_cells[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(i);
      if (s.first_glyph_pen[row] < 0 && !IsBlank(image.cells[i].ch)) s.first_glyph_pen[row] = image.cells[i].attr;
    }
    if (count > s.row_start[row]) rows[changed_rows++] = r;
  }
  s.row_start[kScreenRows] = count;
  return changed_rows;
}

// The cells that changed, by the cheapest way the search finds, the rows from the one where
// the moves joining them, the start and the cursor's place cost least.
void DrawChange(const TermState& state, const ScreenImage& image, int shown_rows, bool skip_corner, SearchState& s,
                FrameOutput& output) {
  int rows[kScreenRows];
  const int changed_rows = FindChanges(state, image, shown_rows, skip_corner, s, rows);
  const bool visible = CursorShown(image);
  const int target = CursorCell(image);
  Search search(output.prices, image, s, output.cursor, output.attr, visible, target);
  s.strokes.clear();
  const int start = changed_rows > 1 ? search.CheapestStart(rows, changed_rows) : 0;
  const Ending best = search.Run(changed_rows > 0 ? rows[start] : 0);
  std::vector<int>& path = s.path;
  path.clear();
  for (int n = best.way.stroke; n >= 0; n = s.strokes[static_cast<std::size_t>(n)].parent) path.push_back(n);
  for (std::size_t k = path.size(); k-- > 0;) {
    const Stroke& stroke = s.strokes[static_cast<std::size_t>(path[k])];
    output.MoveTo(stroke.first, stroke.pen, stroke.sgr_first);
    switch (stroke.kind) {
      case Stroke::Kind::kWrite:
        for (int c = stroke.first; c <= stroke.last_cell; ++c)
          output.prices.WriteGlyph(image.cells[static_cast<std::size_t>(c)].ch, output.out);
        output.cursor = stroke.last_cell % kScreenCols == kScreenCols - 1 ? -1 : stroke.last_cell + 1;
        break;
      case Stroke::Kind::kEraseLine: output.out += output.prices.Caps().el; break;
      case Stroke::Kind::kEraseChars: output.prices.Caps().param.ech.Append(output.out, stroke.erase_count); break;
    }
  }
  if (visible) output.MoveTo(target, image.cells[static_cast<std::size_t>(target)].attr, best.sgr_first);
}

}  // namespace

void RenderFrame(const TermCaps& caps, TermState& state, RenderWork& work, const ScreenImage& image, std::string& out) {
  SearchState& s = work.search;
  s.units = 0;
  // Auto-wrap for good and no delayed wrap: the last cell would scroll, so it is left alone.
  const bool skip_corner = caps.am && caps.rmam.empty() && !caps.xenl;
  const int shown_rows = std::clamp(state.rows, 1, kScreenRows);
  const std::size_t corner_cell = static_cast<std::size_t>(shown_rows * kScreenCols - 1);
  Prices prices(caps, image, state.cells_known);
  FrameOutput output{prices, out, state.row >= 0 && state.col >= 0 ? state.row * kScreenCols + state.col : -1, state.attr};
  if (state.cells_known) {
    DrawChange(state, image, shown_rows, skip_corner, s, output);
  } else {
    const int target = CursorCell(image);
    const int end_attr = CursorShown(image) ? image.cells[static_cast<std::size_t>(target)].attr : -1;
    DrawWholePicture(image, shown_rows, skip_corner, end_attr, output, s.units);
    if (end_attr >= 0) output.MoveTo(target, end_attr, false);
  }
  // What the terminal shows now looks like the image (the skipped corner aside); taking the
  // image's bytes lets the next frame pass over unchanged rows with one comparison.
  const Cell corner = state.cells[corner_cell];
  const bool corner_kept = skip_corner && !LookAlike(corner, image.cells[corner_cell]);
  state.cells = image.cells;
  if (corner_kept) state.cells[corner_cell] = corner;
  state.cells_known = true;
  state.row = output.cursor < 0 ? -1 : output.cursor / kScreenCols;
  state.col = output.cursor < 0 ? -1 : output.cursor % kScreenCols;
  state.attr = output.attr;
  CursorMode(caps, state, image, out);
}

}  // namespace platform
