#include "services/field_edit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace services {
namespace {

using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

// What survives from one edit to the next: one set for the whole program, shared by every
// field. Rows and columns are 0-based here.
struct EditorMemory {
  int row = 0;
  int first = 0;  // first and last cell of the field
  int last = 0;
  int width = 0;  // the text's length at the fresh edit; 0: no field remembered yet
  std::uint8_t edit_attribute = 0;
  bool upper_case = false;
  bool insert = false;
  int cursor_col = 0;  // where the last edit ended, on the field's row
  std::uint8_t shape_start = 0;  // cursor shape found when the last fresh edit began
  std::uint8_t shape_end = 0;
};

EditorMemory& Memory() {
  static EditorMemory memory;
  return memory;
}

// The one edit that is running.
struct Edit {
  EditorMemory& m;
  int cursor = 0;  // column of the cursor, 0-based, always first..last
  bool numeric_only = false;
};

std::uint8_t Capital(std::uint8_t ch, bool upper_case) {
  return upper_case && ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

bool NumericCharacter(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' || ch == 'e';
}

Cell& FieldCell(const EditorMemory& m, int column) {
  return Screen().cells[static_cast<std::size_t>(m.row * kScreenCols + column)];
}

// Writes the text into the field's cells in the given attribute; cells past the text's end
// keep their characters.
void DrawText(const EditorMemory& m, const std::string& text, bool upper_case, std::uint8_t attribute) {
  for (int col = m.first; col <= m.last; ++col) {
    Cell& cell = FieldCell(m, col);
    std::size_t at = static_cast<std::size_t>(col - m.first);
    if (at < text.size()) cell.ch = Capital(static_cast<std::uint8_t>(text[at]), upper_case);
    cell.attr = attribute;
  }
}

void PaintField(const EditorMemory& m, std::uint8_t attribute) {
  for (int col = m.first; col <= m.last; ++col) FieldCell(m, col).attr = attribute;
}

void SetShape(std::uint8_t start, std::uint8_t end) {
  Screen().cursor_start = start;
  Screen().cursor_end = end;
}

void SetEditingShape(bool insert) {
  const bool mono = Display() == platform::DisplayKind::kMono14;
  if (mono)
    insert ? SetShape(6, 13) : SetShape(12, 13);
  else
    insert ? SetShape(3, 7) : SetShape(6, 7);
}

// Cells right of the cursor move one cell left; the last cell's character becomes a blank.
void DeleteAtCursor(Edit& e) {
  for (int col = e.cursor; col < e.m.last; ++col) FieldCell(e.m, col) = FieldCell(e.m, col + 1);
  FieldCell(e.m, e.m.last).ch = 0x20;
}

// Cell just after the last non-blank character; the last cell when that character is in
// the last cell; the first cell when the field is all blank.
int EndColumn(const EditorMemory& m) {
  for (int col = m.last; col >= m.first; --col)
    if (FieldCell(m, col).ch != 0x20) return std::min(col + 1, m.last);
  return m.first;
}

// Acts on one key; true when the key ends the edit. A character typed into the last cell
// ends it with the character as stored (in capitals when upper case is on).
bool HandleKey(Edit& e, KeyCode& key, const std::string& original) {
  EditorMemory& m = e.m;
  if (key >= 32 && key <= 255) {
    if (e.numeric_only && !NumericCharacter(key)) return false;
    if (m.insert)
      for (int col = m.last; col > e.cursor; --col) FieldCell(m, col) = FieldCell(m, col - 1);
    const std::uint8_t ch = Capital(static_cast<std::uint8_t>(key), m.upper_case);
    FieldCell(m, e.cursor).ch = ch;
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
      e.cursor = EndColumn(m);
      return false;
    case key::kAltC:
      for (int col = m.first; col <= m.last; ++col) FieldCell(m, col) = Cell{0x20, m.edit_attribute};
      e.cursor = m.first;
      return false;
    case key::kAltR:
      DrawText(m, original, m.upper_case, m.edit_attribute);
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
int UsedLength(const EditorMemory& m, const std::string& text) {
  const int on_screen = m.last - m.first + 1;
  for (int at = m.width - 1; at >= 0; --at) {
    const auto i = static_cast<std::size_t>(at);
    const char ch = at < on_screen      ? static_cast<char>(FieldCell(m, m.first + at).ch)
                    : i < text.size() ? text[i]
                                      : ' ';
    if (ch != ' ') return at + 1;
  }
  return 0;
}

}  // namespace

void ResetFieldEditor() { Memory() = EditorMemory{}; }

void EditField(std::string& text, int& used_length, KeyCode& key, int numeric_only, int upper_case,
               int exit_attribute, int edit_attribute, int row, int column) {
  EditorMemory& m = Memory();
  platform::ScreenImage& screen = Screen();
  const std::string original = text;
  const std::uint8_t edit_attr = static_cast<std::uint8_t>(edit_attribute & 0xFF);
  const int mode = key & 0xFF;
  Edit e{m, 0, static_cast<std::int16_t>(numeric_only) == 1};

  if ((mode == 1 || mode == 2) && m.width > 0) {
    e.cursor = m.cursor_col;
    if (mode == 2) e.cursor = static_cast<int>(std::clamp<long long>(column - 1LL, m.first, m.last));
    PaintField(m, edit_attr);
  } else {
    m.shape_start = screen.cursor_start;
    m.shape_end = screen.cursor_end;
    m.insert = static_cast<std::int8_t>(m.shape_end - m.shape_start) >= 4;
    m.upper_case = static_cast<std::int16_t>(upper_case) == 1;
    m.edit_attribute = edit_attr;
    // Only the part of the field that lies inside the grid is edited; a field wholly
    // outside it is treated as empty.
    const bool on_grid = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenCols;
    const int cells = on_grid ? static_cast<int>(std::min<std::size_t>(text.size(), kScreenCols - column + 1)) : 0;
    m.row = on_grid ? row - 1 : 0;
    m.first = m.last = on_grid ? column - 1 : 0;
    m.width = cells == 0 ? 0 : static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    if (cells == 0) {
      SetShape(m.shape_start, m.shape_end);
      return;
    }
    m.last = m.first + cells - 1;
    DrawText(m, text, m.upper_case, edit_attr);
    e.cursor = m.first;
  }

  KeyCode pressed = 0;
  for (;;) {
    SetEditingShape(m.insert);
    screen.cursor_row = m.row + 1;
    screen.cursor_col = e.cursor + 1;
    pressed = ReadKey();
    if (HandleKey(e, pressed, original)) break;
  }

  m.cursor_col = e.cursor;
  key = pressed;
  // Characters of the text beyond the grid's edge stay as they were.
  for (int col = m.first; col <= m.last; ++col) {
    std::size_t at = static_cast<std::size_t>(col - m.first);
    if (at < text.size()) text[at] = static_cast<char>(FieldCell(m, col).ch);
  }
  used_length = UsedLength(m, text);
  PaintField(m, static_cast<std::uint8_t>(exit_attribute & 0xFF));
  SetShape(m.shape_start, m.shape_end);
}

}  // namespace services
