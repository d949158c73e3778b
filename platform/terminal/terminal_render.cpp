#include "platform/terminal/terminal_render.h"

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

}  // namespace

// A whole picture, or a change of many rows, is drawn top down: a saved move is little
// beside it, and the rows arrive in order. A smaller change may also be drawn from another
// changed row on, wrapping round to the top (ending near the cursor can save its move
// back); ties go to the plain order.
void RenderFrame(const TermCaps& caps, TermState& state, RenderWork& work, const ScreenImage& image, std::string& out) {
  constexpr int kMaxRowsToReorder = 12;
  SearchState& s = work.search;
  ++s.frame_number;
  // Auto-wrap for good and no delayed wrap: the last cell would scroll, so it is left alone.
  const bool skip_corner = caps.am && caps.rmam.empty() && !caps.xenl;
  int rows[kScreenRows];
  int changed_rows = 0;
  int count = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    s.row_start[static_cast<std::size_t>(r)] = count;
    const std::size_t base = static_cast<std::size_t>(r * kScreenCols);
    if (state.cells_known && std::memcmp(&state.cells[base], &image.cells[base], kScreenCols * sizeof(Cell)) == 0) {
      std::memset(&s.changed[base], 0, kScreenCols);
      continue;
    }
    for (int c = 0; c < kScreenCols; ++c) {
      const std::size_t i = base + static_cast<std::size_t>(c);
      const bool changed = (!state.cells_known || !LookAlike(state.cells[i], image.cells[i])) &&
                           !(skip_corner && i == kScreenCells - 1);
      s.changed[i] = changed;
      if (changed) s.changed_cells[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(i);
    }
    if (count > s.row_start[static_cast<std::size_t>(r)]) rows[changed_rows++] = r;
  }
  s.row_start[kScreenRows] = count;
  const bool visible = CursorShown(image);
  const int target = CursorCell(image);
  const int start_cursor = state.row >= 0 && state.col >= 0 ? state.row * kScreenCols + state.col : -1;
  Prices prices(caps, image, state.cells_known);
  Search search(prices, image, s, start_cursor, state.attr, visible, target);
  s.strokes.clear();
  for (int r = 0; r < kScreenRows; ++r) {
    s.row_outcomes[static_cast<std::size_t>(r)].clear();
    int glyph = -1;
    for (int k = s.row_start[static_cast<std::size_t>(r)]; k < s.row_start[static_cast<std::size_t>(r) + 1] && glyph < 0;
         ++k) {
      const Cell c = image.cells[static_cast<std::size_t>(s.changed_cells[static_cast<std::size_t>(k)])];
      if (!IsBlank(c.ch)) glyph = c.attr;
    }
    s.first_glyph_pen[static_cast<std::size_t>(r)] = glyph;
  }
  // Priced in every order first, the rows' outcomes shared between orders; the cheapest
  // order is then searched again, keeping the way.
  const int tries = state.cells_known && changed_rows <= kMaxRowsToReorder && changed_rows > 0 ? changed_rows : 1;
  int chosen = changed_rows > 0 ? rows[0] : 0;
  if (tries > 1) {
    int best = kImpossible, fewest = kImpossible;
    for (int t = 0; t < tries; ++t) {
      Way e{};
      bool sgr_first = false;
      const int cost = search.Run(rows[t], false, e, sgr_first);
      if (cost < best || (cost == best && e.erases < fewest)) {
        best = cost;
        fewest = e.erases;
        chosen = rows[t];
      }
    }
  }
  Way end{};
  bool end_sgr_first = false;
  search.Run(chosen, true, end, end_sgr_first);

  // Write the cheapest one out.
  std::vector<int> path;
  for (int n = end.stroke; n >= 0; n = s.strokes[static_cast<std::size_t>(n)].parent) path.push_back(n);
  int cursor = start_cursor;
  int pen = state.attr;
  auto go = [&](int at, int new_pen, bool sgr_first) {
    if (sgr_first) {
      prices.WriteSgr(pen, new_pen, out);
      prices.WriteMove(cursor, at, new_pen, out);
    } else {
      prices.WriteMove(cursor, at, pen, out);
      prices.WriteSgr(pen, new_pen, out);
    }
    pen = new_pen;
    cursor = at;
  };
  for (std::size_t k = path.size(); k-- > 0;) {
    const Stroke& stroke = s.strokes[static_cast<std::size_t>(path[k])];
    go(stroke.first, stroke.pen, stroke.sgr_first);
    switch (stroke.kind) {
      case Stroke::Kind::kWrite:
        for (int c = stroke.first; c <= stroke.last_cell; ++c)
          prices.WriteGlyph(image.cells[static_cast<std::size_t>(c)].ch, out);
        cursor = stroke.last_cell % kScreenCols == kScreenCols - 1 ? -1 : stroke.last_cell + 1;
        break;
      case Stroke::Kind::kEraseLine: out += caps.el; break;
      case Stroke::Kind::kEraseChars: caps.param.ech.Append(out, stroke.erase_count); break;
    }
  }
  if (visible) go(target, image.cells[static_cast<std::size_t>(target)].attr, end_sgr_first);
  // What the terminal shows now looks like the image (the skipped corner aside); taking the
  // image's bytes lets the next frame pass over unchanged rows with one comparison.
  const Cell corner = state.cells[kScreenCells - 1];
  const bool corner_kept = skip_corner && !LookAlike(corner, image.cells[kScreenCells - 1]);
  state.cells = image.cells;
  if (corner_kept) state.cells[kScreenCells - 1] = corner;
  state.cells_known = true;
  state.row = cursor < 0 ? -1 : cursor / kScreenCols;
  state.col = cursor < 0 ? -1 : cursor % kScreenCols;
  state.attr = pen;
  CursorMode(caps, state, image, out);
}

}  // namespace platform
