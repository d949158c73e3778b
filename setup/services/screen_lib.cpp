#include "services/screen_lib.h"

#include <cstdint>
#include <string>

#include "services/fatal_stop.h"
#include "services/files.h"
#include "services/text_screen.h"

namespace services {

void ShowScreen(int number, int clear_first) {
  if (clear_first != 0) {
    SetColor(7, 0);
    ClearScreen();
  }
  const std::string name = std::string(kGameBaseName) + ".SLB";
  if (FileExists(name) == 0) FatalStop(1, name);
  FileHandle handle = -1;
  OpenFile(name, handle);
  if (LastFailed()) FatalStop(0, name);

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
