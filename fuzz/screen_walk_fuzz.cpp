// Fuzz target: the walk over screen data must stay on the grid and inside its data for
// any bytes a library file can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/screen_lib.h"
#include "services/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  services::TextScreen screen;
  services::DrawScreenData(screen, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
