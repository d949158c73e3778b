/*
 * Turns the settings file's bytes into one value per setting and back, names settings by key, and
 * applies values from a file or command line with the setup screen's field rules. SettingsOfBytes
 * reads one line per setting with ReadOneLine under a shared read budget, moves the older layout
 * into place, and then puts each value in config::StoredForm. SavedBytes turns setting 4's Y or N
 * back into LOG or NOLOG before config::ConfigFileBytes. ApplySettings and SettingRuleBroken both
 * pass values through TypedValue, which reports the first rule a value breaks in its error string.
 * ApplySettings handles settings in ascending number, so a board picked in setting 5 fills 6 and
 * 10 before a given 6 is applied.
 */
#include "script/settings.h"

#include <cstdio>

#include "config/rules.h"
#include "script/value_text.h"
#include "services/field_edit.h"
#include "services/text_screen.h"

namespace script {
namespace {

// Settings are numbered from 1 to kSettings; a DoorConfig is indexed by that number, while
// GivenSettings and the changed array use n - 1.
constexpr int kSettings = config::kSettingCount;
using config::IsLogWord;
using config::kLineScratch;
using config::kOldLineOf;
using config::kReadBudget;
using config::Upper;

// One read of the line reader over `bytes` from `at`: the line, and whether it filled the
// scratch without an end (the reader's 83).
std::string ReadOneLine(std::string_view bytes, std::size_t& at, bool& too_long) {
  too_long = false;
  if (at >= bytes.size()) return {};
  // At most kLineScratch bytes are examined, so an over-long line is cut here. For example,
  // "AB\r\nC" read from 0 gives "AB" with at = 4, and the next read gives "C" with at = 5.
  const std::string_view chunk = bytes.substr(at, kLineScratch);
  const std::size_t end = chunk.find_first_of("\r\n");
  std::string line(end == std::string_view::npos ? chunk : chunk.substr(0, end));
  if (end == std::string_view::npos) {
    at += chunk.size();
    too_long = chunk.size() == kLineScratch;
  } else {
    // Skips the end: a CR directly followed by LF counts as one end, so CR LF, LF and a lone CR
    // each end one line, while LF then CR ends two lines.
    at += end + 1;
    if (chunk[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  // Only one 0x1A byte, and only at the line's end, is removed, so it never reaches a setting's
  // value.
  if (!line.empty() && line.back() == '\x1A') line.pop_back();
  return line;
}

// Skips leading blanks and one optional minus, then needs a digit: " 12", "-3" and "5x" qualify,
// while "+5" and "" do not.
bool StartsWithNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '-') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// A board's name as the help box spells it: the first row of that name.
int BoardOfName(std::string_view name) {
  const auto boards = config::BoardTypes();
  for (std::size_t i = 0; i < boards.size(); ++i)
    if (boards[i].board == name) return static_cast<int>(i) + 1;
  return 0;
}

// The value of setting n as typed on the screen: what the field takes and how it stores it.
// Empty `error` when the field takes it.
std::string TypedValue(int n, std::string_view given, std::string& error) {
  error.clear();
  const config::SettingRule& rule = config::RuleOf(n);
  // Control bytes and DEL are refused before any other rule, and the value comes back exactly as
  // given, without the case change.
  for (char c : given) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      error = "the setup screen cannot type " + ShownByte(b);
      return std::string(given);
    }
  }
  // The width is measured after the case change, on the value as it would be stored.
  std::string value = rule.upper_case ? Upper(given) : std::string(given);
  if (value.size() > static_cast<std::size_t>(rule.width)) {
    error = std::to_string(value.size()) + " characters, more than the field's " + std::to_string(rule.width);
    return value;
  }
  // Numeric fields allow blanks anywhere; every other byte must pass services::IsNumericCharacter,
  // so "1x" fails here.
  if (rule.numeric)
    for (char c : value)
      if (c != ' ' && !services::IsNumericCharacter(static_cast<unsigned char>(c))) {
        error = "not a number: the field takes only 0-9 - + . E e";
        return value;
      }
  // Setting 4 takes "Y", "N" or a blank value, checked after upper-casing, so "y" passes and "log"
  // does not; a blank value becomes "N" at the end.
  if (n == 4 && !(value == "Y" || value == "N" || services::TrimText(value).empty())) {
    error = "not Y or N";
    return value;
  }
  // Setting 5 is range-checked only when it starts like a number, so a board's name is left to
  // ApplySettings. An out-of-range number such as "19" sets the error, but the value is still
  // returned.
  if (n == 5 && StartsWithNumber(value)) {
    const long number = config::ReadNumber(value);
    if (number < 1 || number > static_cast<long>(config::BoardTypes().size()))
      error = "board number " + std::to_string(number) + " is not 1 to " + std::to_string(config::BoardTypes().size());
  }
  // Only the first character is read, so "9" and "9X" are both checked as drop file 9.
  if (n == 6 && !value.empty() && value[0] >= '0' && value[0] <= '9') {
    const int number = value[0] - '0';
    if (number < 1 || number > static_cast<int>(config::DropFiles().size()))
      error = "drop file number " + std::to_string(number) + " is not 1 to " + std::to_string(config::DropFiles().size());
  }
  // A log word in setting 7 is what SettingsOfBytes takes as the mark of the older layout, so
  // storing one would move every setting on the next load.
  if (n == 7 && IsLogWord(config::StoredForm(value)))
    error = "LOG or NOLOG would make the file read as the older layout, its settings moved";
  if (n == 11) value = config::NodeTableFolderOf(value);
  if (n == 4 && services::TrimText(value).empty()) value = "N";
  return value;
}

}  // namespace

// Built from the rule's name: blanks become '-', parentheses are dropped, and only ASCII capitals
// are lowered, so "Node table folder" gives node-table-folder.
std::string SettingKey(int setting) {
  std::string key;
  for (char c : config::RuleOf(setting).name) {
    if (c == ' ') {
      key += '-';
    } else if (c != '(' && c != ')') {
      key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return key;
}

int SettingOfKey(std::string_view key) {
  std::size_t digits = 0;
  while (digits < key.size() && key[digits] >= '0' && key[digits] <= '9') ++digits;
  int number = 0;
  if (digits > 0) {
    // More than two digits is refused before std::stoi runs, and the range test then rejects 0 and
    // numbers past kSettings, such as "15".
    if (digits > 2) return 0;
    number = std::stoi(std::string(key.substr(0, digits)));
    if (number < 1 || number > kSettings) return 0;
  }
  std::size_t rest = digits;
  while (rest < key.size() && (key[rest] == ' ' || key[rest] == '\t')) ++rest;
  const std::string_view name = key.substr(rest);
  // A number alone gives that number. An empty key, or one of blanks only, has no digits and gives
  // 0.
  if (name.empty()) return number;
  if (digits > 0 && rest == digits) return 0;  // "5x": no blank between number and name
  // Names must match SettingKey exactly: "5 board-software" gives 5, "6 board-software" gives 0,
  // and "Board-Software" names no setting.
  for (int n = 1; n <= kSettings; ++n)
    if (SettingKey(n) == name) return number == 0 || number == n ? n : 0;
  return 0;
}

std::string SettingLabel(int setting) {
  return "setting " + std::to_string(setting) + " (" + std::string(config::RuleOf(setting).name) + ")";
}

LoadedSettings SettingsOfBytes(std::string_view bytes) {
  LoadedSettings loaded;
  config::DoorConfig& cfg = loaded.values;
  std::size_t at = 0;
  // The budget counts every line read, including reads that skip the rest of an over-long line.
  // Once it runs out, the remaining settings keep a fresh DoorConfig's values.
  int budget = kReadBudget;
  for (int n = 1; n <= kSettings; ++n) {
    if (budget == 0) continue;
    --budget;
    bool too_long = false;
    cfg[n] = ReadOneLine(bytes, at, too_long);
    // An over-long line fills one setting, and its remainder is read and discarded until an end is
    // found, so the next setting still comes from the file's next line.
    while (too_long && budget > 0) {
      --budget;
      ReadOneLine(bytes, at, too_long);
    }
  }
  // `old` is a copy because settings are moved in place, and a later one could otherwise read a
  // line that has already been overwritten. An entry of 0 in kOldLineOf leaves that setting blank.
  if (IsLogWord(cfg[7])) {
    loaded.older_layout = true;
    const config::DoorConfig old = cfg;
    for (int n = 1; n <= kSettings; ++n) {
      const int from = kOldLineOf[n - 1];
      cfg[n] = from == 0 ? std::string() : old[from];
    }
  }
  // This runs after the layout move, so it reads setting 4's new place. Only LOG, in any case,
  // gives Y; NOLOG, blank or anything else gives N.
  cfg[4] = Upper(cfg[4]) == "LOG" ? "Y" : "N";
  // The other settings take the same stored form that ApplySettings and SavedBytes give.
  for (int n = 1; n <= kSettings; ++n)
    if (n != 4) cfg[n] = config::StoredForm(cfg[n]);
  return loaded;
}

std::string SavedBytes(const config::DoorConfig& values) {
  config::DoorConfig cfg = values;
  // StoredForm also runs on setting 4 before the test, and only a value that is then exactly "Y"
  // is saved as LOG.
  for (int n = 1; n <= kSettings; ++n) cfg[n] = config::StoredForm(cfg[n]);
  cfg[4] = cfg[4] == "Y" ? "LOG" : "NOLOG";
  return config::ConfigFileBytes(cfg);
}

bool SettingsOutcome::AnyChanged() const {
  for (bool c : changed)
    if (c) return true;
  return false;
}

SettingsOutcome ApplySettings(const config::DoorConfig& base, const GivenSettings& given, bool unchanged_stays) {
  SettingsOutcome out;
  // Settings that are not given keep base's values; changed[n - 1] records which settings were
  // edited.
  out.values = base;
  config::DoorConfig& cfg = out.values;
  // This is true for any given value, so a given 6, 8 or 10 is never overwritten by a fill from
  // another setting.
  auto is_given = [&](int n) { return given[static_cast<std::size_t>(n - 1)].has_value(); };
  for (int n = 1; n <= kSettings; ++n) {
    const auto& in = given[static_cast<std::size_t>(n - 1)];
    if (!in) continue;
    // A value equal to base's raw text skips TypedValue and is not marked changed; only the final
    // StoredForm pass touches it.
    if (unchanged_stays && in->bytes == base[n]) continue;
    // The setting is marked changed before validation, so a refused value also counts as changed.
    out.changed[static_cast<std::size_t>(n - 1)] = true;
    std::string error;
    // On error, cfg[n] still holds the text TypedValue returned, and the fills for 5, 6 and 7
    // below are skipped.
    cfg[n] = TypedValue(n, in->bytes, error);
    if (!error.empty()) {
      out.problems.push_back({n, in->line, SettingLabel(n) + " " + Quoted(in->bytes) + ": " + error});
      continue;
    }
    // The number is tried on a copy first. If that fails, a board's trimmed name is turned into
    // its row and tried again, and only a copy that succeeds is taken.
    if (n == 5) {
      // The picker's number, or a board's name: settings 6 and 10 as the picker sets them.
      config::DoorConfig picked = cfg;
      bool picked_row = config::ApplyBoardNumber(picked);
      if (!picked_row) {
        if (const int row = BoardOfName(services::TrimText(cfg[5]))) {
          picked[5] = std::to_string(row);
          picked_row = config::ApplyBoardNumber(picked);
        }
      }
      if (picked_row) {
        cfg[5] = picked[5];
        for (int filled : {6, 10}) {
          // A fill is skipped when that setting was given, whatever its value, and also when the
          // picked value equals the current one, so that no change is recorded.
          if (is_given(filled) || picked[filled] == cfg[filled]) continue;
          cfg[filled] = picked[filled];
          out.changed[static_cast<std::size_t>(filled - 1)] = true;
        }
      }
    }
    if (n == 6) config::ApplyDropFileNumber(cfg);
    // changed[7] is setting 8's flag, because the array is indexed by n - 1.
    if (n == 7 && !is_given(8)) {
      const std::string before = cfg[8];
      config::ApplySetting8Default(cfg);
      if (cfg[8] != before) out.changed[7] = true;
    }
  }
  // Settings that were not given are also put in stored form, so the result matches what
  // SettingsOfBytes yields for the saved file.
  for (int n = 1; n <= kSettings; ++n)
    if (n != 4) cfg[n] = config::StoredForm(cfg[n]);
  return out;
}

std::string SettingRuleBroken(int setting, std::string_view value) {
  std::string error;
  // The field rules come first, and their message is returned unchanged.
  std::string stored = TypedValue(setting, value, error);
  if (!error.empty()) return error;
  if (setting != 4) stored = config::StoredForm(stored);
  // A number that ApplyBoardNumber accepts is reported, since the screen would store the board's
  // name instead; the check test expects "3" to give this message.
  if (setting == 5) {
    config::DoorConfig cfg;
    cfg[5] = stored;
    if (config::ApplyBoardNumber(cfg)) return "a board number: the setup screen turns it into " + cfg[5];
  }
  if (setting == 6) {
    config::DoorConfig cfg;
    cfg[6] = stored;
    if (config::ApplyDropFileNumber(cfg)) return "a drop file number: the setup screen turns it into " + cfg[6];
  }
  // Any other difference from the stored form is reported: "door.sys" in setting 6 becomes
  // "DOOR.SYS", and "NODES" in setting 11 is reported too.
  if (stored != value) return "stored by the setup screen as " + Quoted(stored);
  // An empty string means the value breaks no rule.
  return "";
}

}  // namespace script
