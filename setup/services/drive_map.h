// DOS drive letters on a system without them: the sysop's map from letters to folders.
//
// A board whose game runs in a DOS emulator names folders the way the game sees them
// (C:\DOORS\BRIM\NODES\). The map says where each drive's root lies here. It comes from the
// environment variable BRIMVALE_DRIVES, as "C=/srv/dosemu/c;D=/mnt/d" (entries separated by
// ";"), or, when the variable is not set, from the files UserDriveMapFile() and then
// SystemDriveMapFile(), one entry a line ("#" starts a comment line). An entry is a letter,
// "=" and a folder; letters count in either case; the first entry of a letter counts;
// entries that are not of that form are passed over. Windows has drive letters of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace services {

// Drive letters lead through the map (POSIX), or are the system's own (Windows).
#ifdef _WIN32
inline constexpr bool kDrivesAreMapped = false;
#else
inline constexpr bool kDrivesAreMapped = true;
#endif

// How the sysop makes a drive letter reachable, for a note.
#ifdef _WIN32
inline constexpr const char* kDriveMapHint = "connect the drive, or type a folder of this machine";
#else
inline constexpr const char* kDriveMapHint = "map it in ~/.config/brimvale-tools/drives (see bh_setup(1))";
#endif

// The environment variable that holds the map, and overrides the files when it is set.
inline constexpr const char* kDriveMapVariable = "BRIMVALE_DRIVES";

// The folder of drive `letter` in a map written as the variable holds it, or nothing.
std::optional<std::string> FolderOfDrive(std::string_view map, char letter);
// The same in a map file's text: one entry a line.
std::optional<std::string> FolderOfDriveInLines(std::string_view text, char letter);

// The user's map file: $XDG_CONFIG_HOME/brimvale-tools/drives, or ~/.config/... when the
// variable is not set; empty when neither says where the user's files are.
std::string UserDriveMapFile();
// The system's: <sysconfdir>/brimvale-tools/drives (/etc on a Debian system).
std::string SystemDriveMapFile();

// The folder that names on drive `letter` (C:\...) start from: the drive itself on Windows;
// on POSIX the folder the sysop's drive map gives, else the failure kInvalidDrive.
platform::PathResult DriveFolder(char letter);

}  // namespace services
