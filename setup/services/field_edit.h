// The line field editor: one field of fixed width edited in place in the screen cells.
#pragma once

#include <string>

#include "services/text_screen.h"

namespace services {

// Edits `text` in place on the screen at (row, column); the field is as wide as the text.
// `key` goes in as the entry mode (low 8 bits: 1 resumes the previous edit with the cursor
// where it was, 2 resumes it with the cursor at `column`, anything else starts afresh) and
// comes out as the key that ended the edit. `used_length` comes out as the length up to
// the last non-blank character. Flags are 1 for on.
void EditField(std::string& text, int& used_length, KeyCode& key, int numeric_only, int upper_case,
               int exit_attribute, int edit_attribute, int row, int column);

// Forgets the remembered field and insert mode (a new program run).
void ResetFieldEditor();

}  // namespace services
