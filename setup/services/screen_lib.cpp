#include "services/screen_lib.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/file_system.h"
#include "services/fatal_stop.h"
#include "services/files.h"
#include "services/text_screen.h"

#ifndef BRIMVALE_INSTALLED_DATA_DIR
#define BRIMVALE_INSTALLED_DATA_DIR ""
#endif

namespace services {
namespace {

// Where this run's library was found. It is looked up once: a folder of many files is not
// searched again on every help redraw.
struct LibraryPlace {
  bool found = false;
  std::string folder;  // empty: the current folder; else the data folder
  std::string path;    // the file as spelled on disk
};

LibraryPlace& Place() {
  static LibraryPlace place;
  return place;
}

std::string LibraryName() { return std::string(kGameBaseName) + ".SLB"; }


std::string CurrentFolderText() {
  platform::PathResult here = platform::RealPath(".");
  if (platform::Failed(here.failure)) return "the current folder";
  // As the system shows folder names (C:\DOORS\BRIM on Windows).
  for (char& c : here.path)
    if (c == '/') c = platform::kFolderSeparator;
  return "the current folder (" + here.path + ")";
}

// Stops with the missing-library message; the line on standard error tells where it looked.
[[noreturn]] void StopMissing(const std::string& searched) {
  FatalStop(1, LibraryName() + " not found in " + searched);
}

}  // namespace

std::string LibraryInFolder(const std::string& folder) {
  if (folder.empty()) return LibraryName();
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : std::string(1, platform::kFolderSeparator)) + LibraryName();
}

std::string ScreenDataFolder() {
  const char* override_folder = std::getenv(kDataFolderVariable);
  if (override_folder && *override_folder) return override_folder;
  return platform::InstalledDataFolder(BRIMVALE_INSTALLED_DATA_DIR);
}

void ResetScreenLibrary() { Place() = LibraryPlace{}; }

void ShowScreen(int number, int clear_first) {
  if (clear_first != 0) {
    SetColor(7, 0);
    ClearScreen();
  }
  LibraryPlace& place = Place();
  FileHandle handle = -1;
  if (place.found) {
    OpenFileReadOnly(place.path, handle);
    if (handle == -1) {
      // Gone or renamed since: look again, in the same folder only, so that a library
      // removed during the run stops the program as a missing one does.
      place.path = FindFile(LibraryInFolder(place.folder));
      if (place.path.empty()) StopMissing(place.folder.empty() ? CurrentFolderText() : place.folder);
      OpenFileReadOnly(place.path, handle);
    }
  } else {
    // The game folder's own library first; only when it has none, the installed one.
    place.path = FindFile(LibraryName());
    if (place.path.empty()) {
      const std::string data = ScreenDataFolder();
      if (!data.empty()) {
        place.path = FindFile(LibraryInFolder(data));
        place.folder = data;
      }
      if (place.path.empty()) StopMissing(CurrentFolderText() + (data.empty() ? "" : " or in " + data));
    }
    place.found = true;
    OpenFileReadOnly(place.path, handle);
  }
  // The failure text names the file and the reason.
  if (LastFailed()) FatalStop(0, "screen library not opened");

  // The entry's offset is figured in 16 bits and then widened, as the library format has
  // always been read: entries past offset 32767 cannot be reached.
  const auto entry = static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<unsigned>(number) - 1u) * kScreenIndexEntryBytes));
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  SeekFile(handle, entry);
  ReadValue(handle, start, 4);
  SeekFile(handle, static_cast<std::int32_t>(entry) + 4);
  ReadValue(handle, length, 4);

  std::string data(length & 0xFFFFu, ' ');
  SeekFile(handle, static_cast<std::int32_t>(start - 1u));
  ReadBytes(handle, data);
  CloseFile(handle);

  DrawScreenData(data);
}

}  // namespace services
