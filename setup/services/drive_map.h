// DOS drive letters on a system without them: the sysop's map from letters to folders.
//
// A board whose game runs in a DOS emulator names folders the way the game sees them
// (C:\DOORS\BRIM\NODES\). The map says where each drive's root lies here, as
// "C=/srv/dosemu/c;D=/mnt/d" (environment variable BRIMVALE_DRIVES): entries separated by
// ";", each a letter, "=" and a folder. Letters count in either case; the first entry of a
// letter counts; entries that are not of that form are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace services {

// The environment variable the POSIX file services read the map from.
inline constexpr const char* kDriveMapVariable = "BRIMVALE_DRIVES";

// The folder of drive `letter` in `map`, or nothing when the map does not give one.
std::optional<std::string> FolderOfDrive(std::string_view map, char letter);

// The folder that names on drive `letter` (C:\...) start from: the drive itself on Windows;
// on POSIX the folder the sysop's drive map gives, else kNotFolder.
platform::PathResult DriveFolder(char letter);

}  // namespace services
