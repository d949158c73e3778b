// The walk over one screen's data. Kept apart from ShowScreen, which reads the library
// file, so that the library tool and the fuzz target can draw screens without the file
// services.
#include <algorithm>
#include <string>

#include "services/screen_lib.h"
#include "services/text_screen.h"

namespace services {
namespace {

// The column only grows; past this it addresses nothing on the screen at any row, so
// holding it there keeps the arithmetic bounded for data of any length.
constexpr int kColumnCeiling = 0x7FFF;

struct DrawState {
  int row = 0;
  int column = 0;
  int foreground = 0;
  int background = 0;
  int attribute = 0;
};

int ColourValue(unsigned char c) { return c == 0x30 ? 0 : c; }

void Advance(DrawState& s, std::size_t count) {
  s.column = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(s.column) + count, kColumnCeiling));
}

// Draws a run at the current place and moves the column past it. A run that would start
// at row 0 or column 0 has no cell on the screen: it is skipped.
void DrawRun(TextScreen& screen, DrawState& s, std::string_view run) {
  if (run.empty()) return;
  if (s.row >= 1 && s.column >= 1) PutText(screen, run, s.row, s.column, s.attribute);
  Advance(s, run.size());
}

}  // namespace

// A blank run is at most 255 blanks long.
constexpr char kBlanks[255 + 1] =
    "                                                                                "
    "                                                                                "
    "                                                                                "
    "               ";
static_assert(sizeof kBlanks == 256 && kBlanks[254] == ' ');

void DrawScreenData(TextScreen& screen, std::string_view data) {
  DrawState s;
  const std::size_t size = data.size();
  std::size_t pending = 0;  // the pending text is always data[pending, i)
  std::size_t i = 0;
  while (i < size) {
    if (data[i] != kScreenEsc) {
      ++i;
      continue;
    }
    DrawRun(screen, s, data.substr(pending, i - pending));
    if (i + 1 >= size) {  // ESC as the last byte
      pending = i = size;
      break;
    }
    const char letter = data[i + 1];
    const bool takes_one = letter == 'F' || letter == 'B' || letter == 'J';
    const bool takes_two = letter == 'P';
    if (!takes_one && !takes_two) {
      // Only the ESC is used; the walk goes on with the letter, so a second ESC there
      // starts a command of its own.
      pending = i = i + 1;
      continue;
    }
    const std::size_t needed = takes_two ? 4 : 3;
    if (i + needed > size) {  // command cut short by the end of the data
      pending = i = size;
      break;
    }
    const auto a = static_cast<unsigned char>(data[i + 2]);
    switch (letter) {
      case 'F':
        s.foreground = ColourValue(a);
        s.attribute = MakeAttribute(s.foreground, s.background);
        break;
      case 'B':
        s.background = ColourValue(a);
        s.attribute = MakeAttribute(s.foreground, s.background);
        break;
      case 'J':
        DrawRun(screen, s, std::string_view(kBlanks).substr(0, a));
        break;
      case 'P':
        s.row = a;
        s.column = static_cast<unsigned char>(data[i + 3]);
        break;
    }
    i += needed;
    pending = i;
  }
  DrawRun(screen, s, data.substr(pending, i - pending));
}

}  // namespace services
