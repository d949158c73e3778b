// Fuzz target: slbtool's compiler on any source text. What it compiles builds a library
// whose index and data read back as the compiled screens, and each screen's data, drawn as
// the setup program draws it, changes no cell outside the areas its source declared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/memory_console.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"
#include "slbtool/slb_library.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Rect {
  int top, left, bottom, right;
};

// The area lines of each screen of a source the compiler took, in the order of its screens.
std::vector<std::vector<Rect>> Areas(std::string_view source) {
  std::vector<std::vector<Rect>> areas;
  std::size_t at = 0;
  while (at < source.size()) {
    std::size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string line(source.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line[0] == '|') continue;
    std::istringstream words(line);
    std::string head;
    if (!(words >> head)) continue;
    if (head == "screen") areas.emplace_back();
    if (head == "area" && !areas.empty()) {
      Rect r{};
      char comma = 0;
      words >> r.top >> comma >> r.left >> r.bottom >> comma >> r.right;
      areas.back().push_back(r);
    }
  }
  return areas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  std::vector<slb::Screen> screens;
  std::string error;
  if (!slb::CompileSource(source, "fuzz.scr", screens, error)) {
    Check(!error.empty());
    return 0;
  }
  const std::vector<std::vector<Rect>> areas = Areas(source);
  Check(areas.size() == screens.size());

  std::string library;
  if (!slb::BuildLibrary(screens, library, error)) return 0;  // two screens with one number
  const std::vector<slb::IndexEntry> index = slb::ReadIndex(library);
  for (const slb::Screen& s : screens) {
    Check(slb::ScreenData(library, s.number) == s.data);
    bool listed = false;
    for (const slb::IndexEntry& e : index) {
      if (e.number != s.number) continue;
      std::string name = s.name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      Check(e.name == name && e.length == s.data.size());
      listed = true;
    }
    Check(listed || s.data.empty());
  }

  services::TextScreen text_screen;
  for (std::size_t k = 0; k < screens.size(); ++k) {
    platform::ScreenImage& screen = text_screen.image;
    for (platform::Cell& c : screen.cells) c = platform::Cell{0xFE, 0xEE};
    services::DrawScreenData(text_screen, screens[k].data);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const platform::Cell& c = screen.cells[static_cast<std::size_t>((row - 1) * 80 + (col - 1))];
        if (c.ch == 0xFE && c.attr == 0xEE) continue;
        bool inside = false;
        for (const Rect& r : areas[k])
          inside = inside || (row >= r.top && row <= r.bottom && col >= r.left && col <= r.right);
        Check(inside);
      }
  }
  return 0;
}
