// Helpers for tests of the screen services: a fixture with a fresh in-memory console,
// and rows of the grid rendered as strings for readable expectations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_console.h"
#include "services/field_edit.h"
#include "services/text_screen.h"

namespace services::testing {

inline const platform::Cell& CellOf(const platform::ScreenImage& image, int row, int column) {
  return image.cells[static_cast<std::size_t>((row - 1) * platform::kScreenCols + (column - 1))];
}

// The characters of row `row`, columns first to last (1-based, inclusive).
inline std::string RowText(const platform::ScreenImage& image, int row, int first = 1,
                           int last = platform::kScreenCols) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(CellOf(image, row, c).ch);
  return out;
}
inline std::string RowText(int row, int first = 1, int last = platform::kScreenCols) {
  return RowText(Screen(), row, first, last);
}

// The attributes of row `row`, columns first to last.
inline std::vector<int> RowAttrs(const platform::ScreenImage& image, int row, int first = 1,
                                 int last = platform::kScreenCols) {
  std::vector<int> out;
  for (int c = first; c <= last; ++c) out.push_back(CellOf(image, row, c).attr);
  return out;
}
inline std::vector<int> RowAttrs(int row, int first = 1, int last = platform::kScreenCols) {
  return RowAttrs(Screen(), row, first, last);
}

// Every test starts with a blank screen on a new in-memory console and a field editor
// that remembers nothing.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(platform::DisplayKind::kColor8); }

  void Start(platform::DisplayKind kind) {
    console = platform::MemoryConsole{};
    console.kind = kind;
    UseConsole(console.Bind());
    ResetFieldEditor();
  }

  void Keys(std::initializer_list<KeyCode> keys) { console.keys.assign(keys.begin(), keys.end()); }

  platform::MemoryConsole console;
};

}  // namespace services::testing
