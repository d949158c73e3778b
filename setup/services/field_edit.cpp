#include "services/field_edit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace services {
namespace {

using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

// The one edit that is running.
struct Edit {
  TextScreen& screen;
  FieldEditor& m;
  int cursor = 0;  // column of the cursor, 0-based, always first..last
  bool numeric_only = false;
};

std::uint8_t Capital(std::uint8_t ch, bool upper_case) {
  return upper_case && ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}


Cell& FieldCell(TextScreen& screen, const FieldEditor& m, int column) {
  return screen.image.cells[static_cast<std::size_t>(m.row * kScreenCols + column)];
}

// Writes the text into the field's cells in the given attribute; cells past the text's end
// keep their characters.
void DrawText(TextScreen& screen, const FieldEditor& m, const std::string& text, bool upper_case, std::uint8_t attribute) {
  for (int col = m.first; col <= m.last; ++col) {
    Cell& cell = FieldCell(screen, m, col);
    std::size_t at = static_cast<std::size_t>(col - m.first);
    if (at < text.size()) cell.ch = Capital(static_cast<std::uint8_t>(text[at]), upper_case);
    cell.attr = attribute;
  }
}

void PaintField(TextScreen& screen, const FieldEditor& m, std::uint8_t attribute) {
  for (int col = m.first; col <= m.last; ++col) FieldCell(screen, m, col).attr = attribute;
}

void SetShape(TextScreen& screen, std::uint8_t start, std::uint8_t end) {
  screen.image.cursor_start = start;
  screen.image.cursor_end = end;
}

void SetEditingShape(TextScreen& screen, bool insert) {
  const bool mono = Display(screen) == platform::DisplayKind::kMono14;
  if (mono)
    insert ? SetShape(screen, 6, 13) : SetShape(screen, 12, 13);
  else
    insert ? SetShape(screen, 3, 7) : SetShape(screen, 6, 7);
}

// Cells right of the cursor move one cell left; the last cell's character becomes a blank.
void DeleteAtCursor(Edit& e) {
  for (int col = e.cursor; col < e.m.last; ++col) FieldCell(e.screen, e.m, col) = FieldCell(e.screen, e.m, col + 1);
  FieldCell(e.screen, e.m, e.m.last).ch = 0x20;
}

// Cell just after the last non-blank character; the last cell when that character is in
// the last cell; the first cell when the field is all blank.
int EndColumn(TextScreen& screen, const FieldEditor& m) {
  for (int col = m.last; col >= m.first; --col)
    if (FieldCell(screen, m, col).ch != 0x20) return std::min(col + 1, m.last);
  return m.first;
}

// Acts on one key; true when the key ends the edit. A character typed into the last cell
// ends it with the character as stored (in capitals when upper case is on).
bool HandleKey(Edit& e, KeyCode& key, const std::string& original) {
  TextScreen& screen = e.screen;
  FieldEditor& m = e.m;
  if (key >= 32 && key <= 255) {
    if (e.numeric_only && !IsNumericCharacter(key)) return false;
    if (m.insert)
      for (int col = m.last; col > e.cursor; --col) FieldCell(screen, m, col) = FieldCell(screen, m, col - 1);
    const std::uint8_t ch = Capital(static_cast<std::uint8_t>(key), m.upper_case);
    FieldCell(screen, m, e.cursor).ch = ch;
    if (e.cursor == m.last) {
      key = ch;
      return true;
    }
    ++e.cursor;
    return false;
  }
  switch (key) {
    case key::kBackspace:
      if (e.cursor == m.first) return true;
      --e.cursor;
      DeleteAtCursor(e);
      return false;
    case key::kLeft:
      if (e.cursor == m.first) return true;
      --e.cursor;
      return false;
    case key::kRight:
      if (e.cursor == m.last) return true;
      ++e.cursor;
      return false;
    case key::kDel:
      DeleteAtCursor(e);
      return false;
    case key::kHome:
      e.cursor = m.first;
      return false;
    case key::kEnd:
      e.cursor = EndColumn(screen, m);
      return false;
    case key::kAltC:
      for (int col = m.first; col <= m.last; ++col) FieldCell(screen, m, col) = Cell{0x20, m.edit_attribute};
      e.cursor = m.first;
      return false;
    case key::kAltR:
      DrawText(screen, m, original, m.upper_case, m.edit_attribute);
      return false;
    case key::kIns:
      m.insert = !m.insert;
      return false;
    default:
      // Other control characters and every other key without a character.
      return true;
  }
}

// The used length: the place in the field of its last non-blank character, 0 when there
// is none. Places past the screen's edge hold the text's own characters.
int UsedLength(TextScreen& screen, const FieldEditor& m, const std::string& text) {
  const int on_screen = m.last - m.first + 1;
  for (int at = m.width - 1; at >= 0; --at) {
    const auto i = static_cast<std::size_t>(at);
    const char ch = at < on_screen      ? static_cast<char>(FieldCell(screen, m, m.first + at).ch)
                    : i < text.size() ? text[i]
                                      : ' ';
    if (ch != ' ') return at + 1;
  }
  return 0;
}

}  // namespace

bool IsNumericCharacter(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' || ch == 'e';
}

MaybeStop EditField(TextScreen& screen, FieldEditor& m, std::string& text, int& used_length, KeyCode& key,
                    bool numeric_only, bool upper_case, int exit_attribute, int edit_attribute, int row, int column) {
  const std::string original = text;
  const std::uint8_t edit_attr = static_cast<std::uint8_t>(edit_attribute & 0xFF);
  const int mode = key & 0xFF;
  Edit e{screen, m, 0, numeric_only};

  if ((mode == 1 || mode == 2) && m.width > 0) {
    e.cursor = m.cursor_col;
    if (mode == 2) e.cursor = static_cast<int>(std::clamp<long long>(column - 1LL, m.first, m.last));
    PaintField(screen, m, edit_attr);
  } else {
    m.shape_start = screen.image.cursor_start;
    m.shape_end = screen.image.cursor_end;
    m.insert = static_cast<std::int8_t>(m.shape_end - m.shape_start) >= 4;
    m.upper_case = upper_case;
    m.edit_attribute = edit_attr;
    // Only the part of the field that lies inside the grid is edited; a field wholly
    // outside it is treated as empty.
    const bool on_grid = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenCols;
    const int cells = on_grid ? static_cast<int>(std::min<std::size_t>(text.size(), kScreenCols - column + 1)) : 0;
    m.row = on_grid ? row - 1 : 0;
    m.first = m.last = on_grid ? column - 1 : 0;
    m.width = cells == 0 ? 0 : static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    if (cells == 0) {
      SetShape(screen, m.shape_start, m.shape_end);
      return {};
    }
    m.last = m.first + cells - 1;
    DrawText(screen, m, text, m.upper_case, edit_attr);
    e.cursor = m.first;
  }

  KeyCode pressed = 0;
  for (;;) {
    SetEditingShape(screen, m.insert);
    screen.image.cursor_row = m.row + 1;
    screen.image.cursor_col = e.cursor + 1;
    if (MaybeStop stop = ReadKey(screen, pressed)) return stop;
    if (HandleKey(e, pressed, original)) break;
  }

  m.cursor_col = e.cursor;
  key = pressed;
  // Characters of the text beyond the grid's edge stay as they were.
  for (int col = m.first; col <= m.last; ++col) {
    std::size_t at = static_cast<std::size_t>(col - m.first);
    if (at < text.size()) text[at] = static_cast<char>(FieldCell(screen, m, col).ch);
  }
  used_length = UsedLength(screen, m, text);
  PaintField(screen, m, static_cast<std::uint8_t>(exit_attribute & 0xFF));
  SetShape(screen, m.shape_start, m.shape_end);
  return {};
}

}  // namespace services
