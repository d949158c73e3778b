#include "testing/setup_support.h"

#include <cstddef>
#include <cstdint>
#include <map>


namespace test_support {

namespace {

std::size_t IndexOf(int row, int column) {
  return static_cast<std::size_t>((row - 1) * platform::kScreenCols + (column - 1));
}

}  // namespace

void QueueKeys(platform::MemoryConsole& console, std::initializer_list<int> keys) {
  for (int k : keys) console.keys.push_back(static_cast<platform::KeyCode>(k));
}

void QueueText(platform::MemoryConsole& console, std::string_view text) {
  for (char c : text) console.keys.push_back(static_cast<platform::KeyCode>(static_cast<unsigned char>(c)));
}

const platform::Cell& CellOf(const platform::ScreenImage& image, int row, int column) {
  return image.cells[IndexOf(row, column)];
}

std::string RowText(const platform::ScreenImage& image, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(CellOf(image, row, c).ch);
  return out;
}

std::vector<int> RowAttrs(const platform::ScreenImage& image, int row, int first, int last) {
  std::vector<int> out;
  for (int c = first; c <= last; ++c) out.push_back(CellOf(image, row, c).attr);
  return out;
}

std::string TextAt(const platform::ScreenImage& image, int row, int column, int count) {
  std::string out;
  const std::size_t first = IndexOf(row, column);
  for (int i = 0; i < count; ++i) out += static_cast<char>(image.cells[first + static_cast<std::size_t>(i)].ch);
  return out;
}

int AttrAt(const platform::ScreenImage& image, int row, int column) { return CellOf(image, row, column).attr; }

void PaintPattern(platform::ScreenImage& image) {
  auto& cells = image.cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].ch = static_cast<std::uint8_t>('a' + i % 26);
    cells[i].attr = static_cast<std::uint8_t>(0x10 + i % 7);
  }
}

bool SameCells(const platform::ScreenImage& before, const platform::ScreenImage& now, int top, int left,
               int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const platform::Cell& x = CellOf(before, r, c);
      const platform::Cell& y = CellOf(now, r, c);
      if (x.ch != y.ch || x.attr != y.attr) return false;
    }
  return true;
}

Outcome OutcomeOf(const std::optional<services::Stop>& stop) {
  Outcome out;
  if (stop && !stop->input_closed) {
    out.ended = true;
    out.status = stop->status;
    out.message = stop->message;
  }
  return out;
}

std::string NodeTestLibraryBytes() {
  std::map<int, std::string> screens;
  screens[51] = DrawText(1, 1, " ", 7, 0);  // a setup screen, blank: a library needs one
  screens[66] = DrawText(kNodeQuestionRow, 30, "CREATE THE NODE TABLE? Y/N", 15, 1);
  screens[68] = DrawText(3, 8, "NODE TABLE WINDOW", 14, 1) + DrawText(5, 10, " NODE   PORT   IRQ   FOLDER", 11, 0);
  for (int n = 69; n <= 72; ++n) screens[n] = DrawText(kNodeHelpMarkRow, 5, "HELP" + std::to_string(n), 14, 0);
  screens[74] = DrawText(kNodeQuestionRow, 30, "FOLDER CANNOT BE REACHED", 15, 4);
  return ScreenLibraryBytes(screens);
}

std::string DefaultNodeRecordBytes(int node) {
  const char* port = node == 1 ? "03F8" : node == 2 ? "02F8" : node == 3 ? "03E8" : node == 4 ? "02E8" : "0000";
  const char* irq = node == 1 || node == 3 ? "4 " : node == 2 || node == 4 ? "3 " : "0 ";
  return std::string(port) + irq + std::string(40, ' ');
}

std::string DefaultNodeTableBytes() {
  std::string table;
  for (int n = 1; n <= 250; ++n) table += DefaultNodeRecordBytes(n);
  return table;
}

}  // namespace test_support
