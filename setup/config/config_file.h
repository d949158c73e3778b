// BRIMVALE.CFG: the fourteen settings of Brimvale Hoard, one setting a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/services.h"

namespace config {

// Settings 1 to 14. While the program runs a setting may carry trailing blanks (the field
// loop fills it to its field's width); saving removes them.
struct DoorConfig {
  std::array<std::string, 14> settings;
  std::string& operator[](int n) { return settings[static_cast<std::size_t>(n - 1)]; }
  const std::string& operator[](int n) const { return settings[static_cast<std::size_t>(n - 1)]; }
};

std::string ConfigFileName();

// How a load reads the file, for every reader of it (the screen's load, the script commands).
// One read takes at most kLineScratch characters of a line (the line reader's scratch); a
// load makes at most kReadBudget reads: fourteen lines and the rest of long ones, some 80 KiB
// of the file. A huge file without line ends is not read to its end (the settings after the
// budget runs out are empty, as in a file that ends early).
inline constexpr std::size_t kLineScratch = 80;
inline constexpr int kReadBudget = 1024;
// Older files kept the logging switch on line 7; setting n comes from old line
// kOldLineOf[n - 1], 0 for the settings that file did not have.
inline constexpr int kOldLineOf[14] = {3, 4, 2, 7, 10, 5, 8, 9, 11, 0, 0, 12, 13, 14};
// The text in capitals (ASCII letters only, as the field editor makes them).
std::string Upper(std::string_view text);
// LOG or NOLOG in any letters: the older layout's setting 7.
bool IsLogWord(std::string_view text);

// BRIMVALE.CFG as it is on disk, bytes and all: kept from the load, to see at the save whether
// another program changed the file meanwhile.
struct ConfigOnDisk {
  bool present = false;
  bool readable = false;
  std::string bytes;  // at most kConfigCompareLimit of them
  std::uint64_t size = 0;
  bool operator==(const ConfigOnDisk&) const = default;
};
inline constexpr std::size_t kConfigCompareLimit = 64 * 1024;  // a configuration is a few hundred bytes
ConfigOnDisk ReadConfigOnDisk(services::FileServices& files);

// Fills `cfg` from the file; false when there is no file (cfg is then left as it was).
// A file that is there but cannot be opened gives empty settings, and `problem` says why
// (it is empty otherwise). Loading reads a bounded amount of the file, however big.
bool LoadConfig(services::FileServices& files, DoorConfig& cfg);
bool LoadConfig(services::FileServices& files, DoorConfig& cfg, std::string& problem);
// The file's bytes for `cfg` as it stands (each setting in stored form, setting 4 already
// as LOG or NOLOG), and the writing of them: false, with the reason in the file services,
// when the file could not be written (the old file then stays as it was).
std::string ConfigFileBytes(const DoorConfig& cfg);
bool WriteConfigFile(services::FileServices& files, DoorConfig& cfg);
// Writes the file; on failure the old file stays as it was and the run stops (FatalStop).
services::MaybeStop SaveConfig(services::Services& services, DoorConfig& cfg);

// A setting as SaveConfig writes it: without blanks and NUL bytes around it and without
// final 0x1A bytes, which the line reader would drop on the next load.
std::string StoredForm(std::string_view setting);
// Setting 7 would be saved as LOG or NOLOG (in any letter case): the next load would take
// the file for the older layout and move the settings about. The editor never saves it.
bool SavesAsOlderLayout(const DoorConfig& cfg);

}  // namespace config
