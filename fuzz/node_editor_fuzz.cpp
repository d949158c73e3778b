// Fuzz target: the node table editor on a DOORINFO.DAT of any length and bytes, under any
// keys. The editor comes back (after the keys, Escape twice), the rectangle it drew on and
// everything outside the help area are as they were, and the table grows only by whole
// records (and never shrinks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_folder.h"
#include "nodes/node_table.h"
#include "platform/console/keys.h"
#include "platform/console/memory_console.h"
#include "services/text_screen.h"
#include "testing/setup_support.h"

namespace {

namespace key = platform::key;

// The keys the editor and its field editor act on, and some they ignore.
constexpr platform::KeyCode kKeys[] = {
    key::kUp,  key::kDown, key::kHome, key::kEnd,  key::kEnter, key::kIns,  key::kEscape, key::kLeft,
    key::kRight, key::kTab, key::kBackspace, key::kDel, key::kPgUp, key::kPgDn, key::kF1, 'a', 'z', '0', '7',
    '\\', ' ', '.', 0xB3,
};

std::string FileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Check(bool ok) {
  if (!ok) std::abort();
}

bool InHelpArea(int row, int col) { return row >= 18 && row <= 22 && col >= 4 && col <= 77; }
bool InWindow(int row, int col) { return row >= 3 && row <= 19 && col >= 8 && col <= 73; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::EnterPrivateFolder("node_editor_fuzz");
  static const std::string library = test_support::NodeTestLibraryBytes();
  platform::MemoryConsole console;
  test_support::TestSetup setup(console);
  {
    std::ofstream out("BRIMVALE.SLB", std::ios::binary | std::ios::trunc);
    out.write(library.data(), static_cast<std::streamsize>(library.size()));
  }
  // Two bytes give the table's length (up to 250 records and a bit), the bytes after them
  // its content, repeated; what is left are the keys.
  if (size < 2) return 0;
  const std::size_t length = (data[0] | (data[1] << 8)) % (250 * 46 + 60);
  std::size_t at = 2;
  std::string table(length, ' ');
  const std::size_t content = std::min<std::size_t>(size - at, 64);
  for (std::size_t i = 0; i < length && content > 0; ++i) table[i] = static_cast<char>(data[at + i % content]);
  at += content;
  {
    std::ofstream out("DOORINFO.DAT", std::ios::binary | std::ios::trunc);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
  }
  for (; at < size; ++at) console.keys.push_back(kKeys[data[at] % std::size(kKeys)]);
  console.keys.push_back(key::kEscape);
  console.keys.push_back(key::kEscape);
  test_support::PaintPattern(setup.Image());
  const platform::ScreenImage before = setup.Image();
  bool opened = false;
  // A stop means the keys ran out or the program ended: the editor did not come back.
  Check(!nodes::EditNodeTable(setup.sv, setup.node_painter, "DOORINFO.DAT",
                              (data[0] & 1) ? "PCBoard" : "Wildcat", false, opened));
  Check(opened);
  const platform::ScreenImage& now = setup.Image();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (InHelpArea(row, col) && !InWindow(row, col)) continue;
      const std::size_t i = static_cast<std::size_t>((row - 1) * 80 + (col - 1));
      Check(now.cells[i].ch == before.cells[i].ch && now.cells[i].attr == before.cells[i].attr);
    }
  const std::string after = FileBytes("DOORINFO.DAT");
  Check(after.size() >= table.size());
  Check(after.size() == table.size() || after.size() % 46 == 0);
  Check(after.size() <= std::max<std::size_t>(table.size(), 250 * 46));
  return 0;
}
