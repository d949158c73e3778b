// The rules of the fourteen settings without a screen: what the setup screen applies as the
// sysop edits, and what a script's import or check of a configuration must meet.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/config_file.h"

namespace config {

// What a setting's field takes: its width, letters kept as capitals, only the characters of
// a number (digits and - + . E e).
struct SettingRule {
  std::string_view name;  // as the setup screen labels it
  int width;
  bool upper_case;
  bool numeric;
};

inline constexpr int kSettingCount = 14;

// Setting n, 1 to 14.
const SettingRule& RuleOf(int setting);

// A number as the pickers read it: blanks before it are skipped, "-" makes it negative,
// blanks between its digits are skipped, and it ends at any other character; no digit
// gives 0. Capped at a million either way.
long ReadNumber(std::string_view text);

// The board software by number 1 to 18: the names are the outside programs' own spellings.
struct BoardType {
  std::string_view board;    // setting 5
  std::string_view drop;     // setting 6
  std::string_view node_id;  // setting 10; empty: left as it was
};
std::span<const BoardType> BoardTypes();
// The drop files by number 1 to 5.
std::span<const std::string_view> DropFiles();

// Leaving setting 5: a board number 1 to 18 (read as the picker reads it) sets settings 5,
// 6 and 10 from its row. True when it did.
bool ApplyBoardNumber(DoorConfig& cfg);
// Leaving setting 6: a first character 1 to 5 sets setting 6 from the drop file table.
bool ApplyDropFileNumber(DoorConfig& cfg);
// Leaving setting 7: setting 8, when blank, gets setting 7 up to and with its first ".".
void ApplySetting8Default(DoorConfig& cfg);
// Setting 11 in its stored form: without blanks around it, cut before "DOORINFO.DAT", and
// ending in "\" unless empty (the game's own folder).
std::string NodeTableFolderOf(std::string_view setting11);

}  // namespace config
