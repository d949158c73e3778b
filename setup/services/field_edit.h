// The line field editor: one field of fixed width edited in place in the screen cells.
#pragma once

#include <cstdint>
#include <string>

#include "services/text_screen.h"

namespace services {

// What survives from one edit to the next: one set for the whole run, shared by every
// field. A new one remembers no field, in overwrite mode. Rows and columns are 0-based.
struct FieldEditor {
  int row = 0;
  int first = 0;  // first and last cell of the field
  int last = 0;
  int width = 0;  // the text's length at the fresh edit; 0: no field remembered yet
  std::uint8_t edit_attribute = 0;
  bool upper_case = false;
  bool insert = false;
  int cursor_col = 0;            // where the last edit ended, on the field's row
  std::uint8_t shape_start = 0;  // cursor shape found when the last fresh edit began
  std::uint8_t shape_end = 0;
};

// The characters a numeric-only field takes: the digits and - + . E e.
bool IsNumericCharacter(int ch);

// Edits `text` in place on the screen at (row, column); the field is as wide as the text.
// `key` goes in as the entry mode (low 8 bits: 1 resumes the previous edit with the cursor
// where it was, 2 resumes it with the cursor at `column`, anything else starts afresh) and
// comes out as the key that ended the edit. `used_length` comes out as the length up to
// the last non-blank character. A Stop when no key can come (the text is then as it was).
MaybeStop EditField(TextScreen& screen, FieldEditor& editor, std::string& text, int& used_length, KeyCode& key,
                    bool numeric_only, bool upper_case, int exit_attribute, int edit_attribute, int row, int column);

}  // namespace services
