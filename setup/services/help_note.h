// The program's own notes and questions in the help area (rows 18 to 22), drawn after the
// library's help text, and row 24's line of keys while a question is up.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "services/text_screen.h"

namespace services {

inline constexpr int kHelpTop = 18, kHelpLeft = 4, kHelpBottom = 22, kHelpRight = 77;
inline constexpr int kKeysRow = 24;

using RowCells = std::array<std::uint8_t, 2 * platform::kScreenCols>;

// Blanks the help area (keeping its colours).
void BlankHelpArea(TextScreen& screen);

// A note of a few short lines, centred in bright white on red on the last rows of the help
// area, which are blanked first. It stays until the help area is drawn again.
void DrawNote(TextScreen& screen, const std::vector<std::string>& lines);

// Row 24 while a question is up: `keys` with the names of the keys in braces ("{Y} save")
// shown in white, the rest in grey on black, over the whole row. SaveRow and RestoreRow
// keep and give back what the row showed.
void PutKeysLine(TextScreen& screen, std::string_view keys);
void SaveRow(const TextScreen& screen, int row, RowCells& cells);
void RestoreRow(TextScreen& screen, int row, const RowCells& cells);

// A question of the program's own: the note, the keys on row 24, and a wait until one of
// `answers` comes (letters in either case; other keys are ignored). Row 24 is given back.
MaybeStop Ask(TextScreen& screen, const std::vector<std::string>& note, std::string_view keys,
              std::initializer_list<KeyCode> answers, KeyCode& answer);

}  // namespace services
