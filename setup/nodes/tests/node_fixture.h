// Shared frame of the node table tests: a fresh current folder holding a small screen
// library of our own, the in-memory console, and helpers to read the screen and files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "nodes/node_table.h"
#include "platform/memory_console.h"
#include "services/field_edit.h"
#include "services/files.h"
#include "services/text_screen.h"

namespace nodes_test {

namespace fs = std::filesystem;
using platform::KeyCode;
namespace key = services::key;

// Where the library's screens draw, so that tests can tell which screen is up.
inline constexpr int kHelpMarkRow = 21;  // help screens 69 to 72: "HELP69" ... at row 21, column 5
inline constexpr int kQuestionRow = 14;  // screens 66 and 74 inside rows 13 to 17, columns 28 to 65

inline std::string Esc(char command, std::initializer_list<int> args) {
  std::string s = "\x1b";
  s += command;
  for (int a : args) s += static_cast<char>(a);
  return s;
}

inline std::string At(int row, int column, int fg, int bg, std::string_view text) {
  return Esc('P', {row, column}) + Esc('F', {fg}) + Esc('B', {bg}) + std::string(text);
}

// A screen library file: index entries of 28 bytes for screens 1 to the highest, then data.
inline std::string ScreenLibrary(const std::map<int, std::string>& screens) {
  const int count = screens.empty() ? 0 : screens.rbegin()->first;
  std::string index, data;
  const std::uint32_t data_start = static_cast<std::uint32_t>(count) * 28 + 1;
  for (int n = 1; n <= count; ++n) {
    std::uint32_t start = 0, length = 0;
    if (auto it = screens.find(n); it != screens.end()) {
      start = data_start + static_cast<std::uint32_t>(data.size());
      length = static_cast<std::uint32_t>(it->second.size());
      data += it->second;
    }
    for (std::uint32_t v : {start, length})
      for (int b = 0; b < 4; ++b) index += static_cast<char>((v >> (8 * b)) & 0xFF);
    index += std::string(20, ' ');
  }
  return index + data;
}

inline std::string TestLibrary() {
  std::map<int, std::string> screens;
  screens[66] = At(kQuestionRow, 30, 15, 1, "CREATE THE NODE TABLE? Y/N");
  screens[68] = At(3, 8, 14, 1, "NODE TABLE WINDOW") + At(5, 10, 11, 0, " NODE   PORT   IRQ   FOLDER");
  for (int n = 69; n <= 72; ++n) screens[n] = At(kHelpMarkRow, 5, 14, 0, "HELP" + std::to_string(n));
  screens[74] = At(kQuestionRow, 30, 15, 4, "FOLDER CANNOT BE REACHED");
  return ScreenLibrary(screens);
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The default record of node n, written out by hand.
inline std::string DefaultRecordBytes(int n) {
  const char* port = n == 1 ? "03F8" : n == 2 ? "02F8" : n == 3 ? "03E8" : n == 4 ? "02E8" : "0000";
  const char* irq = n == 1 || n == 3 ? "4 " : n == 2 || n == 4 ? "3 " : "0 ";
  return std::string(port) + irq + std::string(40, ' ');
}

inline std::string DefaultTableBytes() {
  std::string table;
  for (int n = 1; n <= 250; ++n) table += DefaultRecordBytes(n);
  return table;
}

// The list line of a node as the editor draws it.
inline std::string NodeLine(int node, std::string_view record) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", node);
  return "  " + std::string(number) + " \xB3 " + std::string(record.substr(0, 4)) + " \xB3  " +
         std::string(record.substr(4, 2)) + " \xB3 " + std::string(record.substr(6, 40)) + " ";
}

class NodeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    char pattern[] = "/tmp/nodes_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    WriteBytes(dir_ / "BRIMVALE.SLB", TestLibrary());
    services::UseConsole(console_.Bind());
    services::ResetFileServices();
    services::ResetFieldEditor();
  }

  void TearDown() override {
    services::ResetFileServices();
    fs::current_path(old_dir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) console_.keys.push_back(static_cast<KeyCode>(k));
  }
  void Type(std::string_view text) {
    for (char c : text) console_.keys.push_back(static_cast<KeyCode>(static_cast<unsigned char>(c)));
  }
  void Repeat(int key, int times) {
    for (int i = 0; i < times; ++i) console_.keys.push_back(static_cast<KeyCode>(key));
  }

  // Characters of `length` cells from (row, column).
  static std::string Text(int row, int column, int length) {
    std::string s;
    for (int c = column; c < column + length; ++c)
      s += static_cast<char>(services::Screen().cells[static_cast<std::size_t>((row - 1) * 80 + c - 1)].ch);
    return s;
  }
  static int Attr(int row, int column) {
    return services::Screen().cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)].attr;
  }
  // True when every cell of the list line on `row` (columns 10 to 71) has `attribute`.
  static bool LineAttr(int row, int attribute) {
    for (int c = 10; c <= 71; ++c)
      if (Attr(row, c) != attribute) return false;
    return true;
  }

  // Fills every cell with a pattern that tells the cells apart.
  static void PaintPattern() {
    auto& cells = services::Screen().cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].ch = static_cast<std::uint8_t>('a' + i % 26);
      cells[i].attr = static_cast<std::uint8_t>(0x10 + i % 7);
    }
  }
  static platform::ScreenImage Snapshot() { return services::Screen(); }
  static bool SameCells(const platform::ScreenImage& a, int top, int left, int bottom, int right) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        const auto& x = a.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        const auto& y = services::Screen().cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        if (x.ch != y.ch || x.attr != y.attr) return false;
      }
    return true;
  }

  // Runs `body` until the key script runs out; false when it ran out.
  template <typename F>
  static bool RunsToEnd(F body) {
    try {
      body();
      return true;
    } catch (const platform::ScriptExhausted&) {
      return false;
    }
  }

  fs::path dir_;
  fs::path old_dir_;
  platform::MemoryConsole console_;
};

}  // namespace nodes_test
