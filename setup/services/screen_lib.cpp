#include "services/screen_lib.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/file_system.h"
#include "services/fatal_stop.h"
#include "services/services.h"

#ifndef BRIMVALE_INSTALLED_DATA_DIR
#define BRIMVALE_INSTALLED_DATA_DIR ""
#endif

namespace services {
namespace {

std::string LibraryName() { return std::string(kGameBaseName) + ".SLB"; }


std::string CurrentFolderText() {
  platform::PathResult here = platform::RealPath(".");
  if (platform::Failed(here.failure)) return "the current folder";
  // As the system shows folder names (C:\DOORS\BRIM on Windows).
  for (char& c : here.path)
    if (c == '/') c = platform::kFolderSeparator;
  return "the current folder (" + here.path + ")";
}

// The missing-library stop; the line on standard error tells where it looked.
Stop StopMissing(Services& sv, const std::string& searched) {
  return FatalStop(sv.screen, sv.files, 1, LibraryName() + " not found in " + searched);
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

namespace {

// The setup screen: a library without it is no screen library of this game.
constexpr int kSetupScreen = 51;

// Why the open library is not one to draw from; empty when it is. The index runs from the
// file's start to the first screen's data; each entry's data must lie past its own entry and
// inside the file.
std::string LibraryFault(FileServices& files, FileHandle handle) {
  const std::uint32_t size = FileLength(files, handle);
  if (size == 0) return "it is empty";
  std::uint32_t index_end = size;
  bool setup_screen = false;
  for (std::uint32_t n = 1; (n - 1) * kScreenIndexEntryBytes + 8 <= index_end && n <= 0x7FFF / kScreenIndexEntryBytes + 1;
       ++n) {
    std::uint32_t start = 0, length = 0;
    SeekFile(files, handle, static_cast<std::int32_t>((n - 1) * kScreenIndexEntryBytes));
    ReadValue(files, handle, start, 4);
    ReadValue(files, handle, length, 4);
    if (LastFailed(files)) return "it cannot be read: " + LastFailureReason(files);
    if (start == 0 && length == 0) continue;  // no screen of that number
    const std::uint64_t first = start - 1ull, end = first + length;
    if (start == 0 || first < n * kScreenIndexEntryBytes || first >= size)
      return "it is not a screen library (the index entry of screen " + std::to_string(n) + " points nowhere)";
    if (end > size) return "it is cut short (screen " + std::to_string(n) + " runs past its end)";
    index_end = std::min<std::uint32_t>(index_end, static_cast<std::uint32_t>(first));
    setup_screen = setup_screen || (n == kSetupScreen && length > 0);
  }
  if (!setup_screen) return "it is not a screen library of this game (it has no setup screen, number 51)";
  return {};
}

}  // namespace

MaybeStop CheckScreenLibrary(Services& sv) {
  if (!sv.library.found) return {};
  FileHandle handle = -1;
  OpenFileReadOnly(sv.files, sv.library.path, handle);
  if (LastFailed(sv.files)) return FatalStop(sv.screen, sv.files, 0, "screen library not opened");
  const std::string fault = LibraryFault(sv.files, handle);
  CloseFile(sv.files, handle);
  if (fault.empty()) return {};
  ClearScreen(sv.screen);
  PutText(sv.screen, LibraryName() + " cannot be used: " + fault + ".", 1, 1, MakeAttribute(7, 0));
  std::string where = sv.library.path;
  for (char& c : where)
    if (c == '/') c = platform::kFolderSeparator;
  return Stop{.status = 0, .message = "bh_setup: " + where + ": " + fault};
}

MaybeStop ShowScreen(Services& sv, int number, bool clear_first) {
  TextScreen& screen = sv.screen;
  FileServices& files = sv.files;
  if (clear_first) {
    SetColor(screen, 7, 0);
    ClearScreen(screen);
  }
  ScreenLibrary& place = sv.library;
  FileHandle handle = -1;
  if (place.found) {
    OpenFileReadOnly(files, place.path, handle);
    if (handle == -1) {
      // Gone or renamed since: look again, in the same folder only, so that a library
      // removed during the run stops the program as a missing one does.
      place.path = FindFile(files, LibraryInFolder(place.folder));
      if (place.path.empty()) return StopMissing(sv, place.folder.empty() ? CurrentFolderText() : place.folder);
      OpenFileReadOnly(files, place.path, handle);
    }
  } else {
    // The game folder's own library first; only when it has none, the installed one.
    place.path = FindFile(files, LibraryName());
    if (place.path.empty()) {
      const std::string data = ScreenDataFolder();
      const std::string installed = LibraryInFolder(data);
      // A data folder so deep that its library's name is longer than names may be: the
      // line says so, not only "not found".
      if (!data.empty() && installed.size() > kMaxNameLength)
        return StopMissing(sv, CurrentFolderText() + ", and " + installed +
                                   " cannot be opened: names may have at most " + std::to_string(kMaxNameLength) +
                                   " characters, this one has " + std::to_string(installed.size()));
      if (!data.empty()) {
        place.path = FindFile(files, installed);
        place.folder = data;
      }
      if (place.path.empty()) return StopMissing(sv, CurrentFolderText() + (data.empty() ? "" : " or in " + data));
    }
    place.found = true;
    OpenFileReadOnly(files, place.path, handle);
  }
  // The failure text names the file and the reason.
  if (LastFailed(files)) return FatalStop(screen, files, 0, "screen library not opened");

  // The entry's offset is figured in 16 bits and then widened, as the library format has
  // always been read: entries past offset 32767 cannot be reached.
  const auto entry = static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<unsigned>(number) - 1u) * kScreenIndexEntryBytes));
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  SeekFile(files, handle, entry);
  ReadValue(files, handle, start, 4);
  SeekFile(files, handle, static_cast<std::int32_t>(entry) + 4);
  ReadValue(files, handle, length, 4);

  std::string data(length & 0xFFFFu, ' ');
  SeekFile(files, handle, static_cast<std::int32_t>(start - 1u));
  ReadBytes(files, handle, data);
  CloseFile(files, handle);

  DrawScreenData(screen, data);
  return {};
}

}  // namespace services
