// The fourteen settings of BRIMVALE.CFG without a screen: their names in the exported file,
// the file's bytes as bh_setup loads and saves them, and the setup screen's rules applied to
// values that come from a file or a command line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/rules.h"

namespace script {

// "board-software" for setting 5: the screen's label in lower case, words joined by "-".
std::string SettingKey(int setting);
// The setting a key names: "5", "board-software" or "5 board-software" (the number and the
// name must agree); 0 for none.
int SettingOfKey(std::string_view key);

// BRIMVALE.CFG's bytes as the setup screen loads them (lines ending at CR LF, LF or CR, 80
// bytes of a line at most, the older layout moved into place, setting 4 as Y or N), each
// setting as a save writes it when it is not edited.
struct LoadedSettings {
  config::DoorConfig values;
  bool older_layout = false;
};
LoadedSettings SettingsOfBytes(std::string_view bytes);
// The file the setup screen saves for these values: each in stored form, setting 4 as LOG or
// NOLOG, fourteen lines ending in CR LF.
std::string SavedBytes(const config::DoorConfig& values);

// A value given for a setting, and where it was given (a line of the file, or 0).
struct GivenSetting {
  std::string bytes;
  int line = 0;
};
using GivenSettings = std::array<std::optional<GivenSetting>, config::kSettingCount>;

struct SettingProblem {
  int setting = 0;
  int line = 0;
  std::string text;  // "setting 12 (Turns per day): ..."
};

// The settings after the given values are applied the way the setup screen applies typed
// ones, in the order 1 to 14: capitals, field widths, the characters of numbers, the board
// and drop-file numbers (a board's name as well), setting 7's rule, setting 8's default and
// setting 11's stored form. A setting 5 that picks a board fills settings 6 and 10, and a
// new setting 7 fills a blank setting 8, unless those are given too: what is given wins.
// A given value equal to `base`'s is not edited (as a setting never entered on the screen
// is saved whole) when `unchanged_stays` is set.
struct SettingsOutcome {
  config::DoorConfig values;
  std::array<bool, config::kSettingCount> changed{};
  std::vector<SettingProblem> problems;
  bool AnyChanged() const;
};
SettingsOutcome ApplySettings(const config::DoorConfig& base, const GivenSettings& given, bool unchanged_stays);

// The rule a setting's value breaks as the screen would store it ("" when none): what
// --check says of a setting loaded from the file.
std::string SettingRuleBroken(int setting, std::string_view value);

// "setting 5 (Board software)"
std::string SettingLabel(int setting);

}  // namespace script
