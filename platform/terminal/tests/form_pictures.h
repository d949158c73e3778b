// A setup-like session as a table of pictures, for the renderer's tests: a form of settings
// with a help box, the highlight moving down and up (the help text changing with it), typing,
// and a window with a list that opens, moves, scrolls and closes. The cursor is shown in
// every picture, so the frames end in the same place whatever way they take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace platform::form_pictures {

inline void Text(ScreenImage& image, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
    image.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1) + i] = {static_cast<std::uint8_t>(text[i]),
                                                                                    attr};
}

inline void Box(ScreenImage& image, int top, int left, int bottom, int right, std::uint8_t attr) {
  const std::string line(static_cast<std::size_t>(right - left - 1), '\xC4');
  Text(image, top, left, "\xDA" + line + "\xBF", attr);
  for (int r = top + 1; r < bottom; ++r) Text(image, r, left, "\xB3" + std::string(line.size(), ' ') + "\xB3", attr);
  Text(image, bottom, left, "\xC0" + line + "\xD9", attr);
}

struct Setting {
  const char* label;
  const char* value;
  int width;
  const char* help[3];
};

inline const Setting kSettings[8] = {
    {"Board name", "The Lantern and Quill", 40,
     {"The name of your bulletin board, as your players should see it.", "Type it the way you like it written.",
      "Example: The Lantern and Quill BBS"}},
    {"Sysop name", "Mira Holloway", 40,
     {"Your name, or the handle your callers know you by.", "Up to 40 characters.", "Example: Mira Holloway"}},
    {"Status line", "Y", 1, {"Y shows a status line on the local screen.", "", "Type Y or N."}},
    {"Board software", "PCBoard", 20,
     {" 1 Wildcat     5 Spitfire        9 T.A.G.      13 TriBBS", " 2 Wildcat *   6 QuickBBS       10 WWIV",
      " 3 PCBoard     7 Remote Access  11 Telegard"}},
    {"Drop file", "DOOR.SYS", 12,
     {"The file your board writes for the game each time a caller opens", "the door. Type its name or a number.",
      "1 DOOR.SYS  2 CALLINFO.BBS  3 SFDOORS.DAT"}},
    {"Score bulletin", "C:\\PCB\\GEN\\BLT7", 40,
     {"The file the game writes its score list to after each day.", "Give the whole name, folder and all.",
      "Example: C:\\PCB\\GEN\\BLT7"}},
    {"Node folder", "C:\\PCB\\", 40,
     {"The folder of the table of your board's nodes.", "Press Enter to open the table.", "Example: C:\\PCB\\"}},
    {"Turns per day", "25", 2, {"How many turns each player gets per day, 1 to 99.", "", "Example: 25"}},
};

constexpr int kFieldCol = 24;

// The form with setting `current` highlighted and `typed` over the start of its value.
inline ScreenImage Form(int current, const std::string& typed) {
  ScreenImage image;
  for (Cell& c : image.cells) c = {' ', 0x07};
  Text(image, 1, 28, "Brimvale Hoard  Door Setup", 0x0E);
  for (int s = 0; s < 8; ++s) {
    const int row = 3 + s;
    Text(image, row, 2, std::to_string(s + 1) + " " + kSettings[s].label, 0x07);
    const int dots = 5 + static_cast<int>(std::string(kSettings[s].label).size());
    Text(image, row, dots, std::string(static_cast<std::size_t>(kFieldCol - 1 - dots), '.'), 0x08);
    std::string value = kSettings[s].value;
    if (s == current && !typed.empty()) value.replace(0, std::min(value.size(), typed.size()), typed);
    value.resize(static_cast<std::size_t>(kSettings[s].width), ' ');
    Text(image, row, kFieldCol, value, s == current ? 0x1F : s == 6 ? 0x4F : 0x0F);
  }
  Box(image, 14, 3, 19, 78, 0x03);
  Text(image, 14, 5, "\xB4 Help \xC3", 0x03);
  Text(image, 15, 5, std::to_string(current + 1) + "  " + kSettings[current].label, 0x0F);
  for (int k = 0; k < 3; ++k) Text(image, 16 + k, 5, kSettings[current].help[k], 0x07);
  Text(image, 24, 9, "Enter or \x19 next setting     \x18 previous setting     Esc leave setup", 0x07);
  image.cursor_row = 3 + current;
  image.cursor_col = kFieldCol + static_cast<int>(typed.size());
  return image;
}

// The list window over the form: nodes `first` to `first` + 5, `node` highlighted.
inline ScreenImage Window(ScreenImage image, int first, int node) {
  Box(image, 4, 10, 12, 70, 0x0B);
  Text(image, 4, 25, " Node table  DOORINFO.DAT ", 0x0E);
  for (int i = 0; i < 6; ++i) {
    const int n = first + i;
    std::string line = "  " + std::to_string(100 + n).substr(1) + " \xB3 03F8 \xB3  4  \xB3 C:\\PCB\\NODE" +
                       std::to_string(n) + "\\";
    line.resize(58, ' ');
    Text(image, 5 + i, 12, line, n == node ? 0x4F : 0x07);
  }
  Text(image, 12, 15, " \x18 \x19 move   Enter change   Esc close ", 0x0B);
  image.cursor_row = 5 + node - first;
  image.cursor_col = 12;
  return image;
}

// The pictures of the session, in order; the first is the form as it starts.
inline std::vector<ScreenImage> Session() {
  std::vector<ScreenImage> p;
  p.push_back(Form(0, ""));
  p.push_back(Form(0, "Q"));
  p.push_back(Form(0, "Qu"));
  for (int s = 1; s < 8; ++s) p.push_back(Form(s, ""));
  for (int s = 6; s >= 3; --s) p.push_back(Form(s, ""));
  p.push_back(Form(3, "1"));
  const ScreenImage under = Form(6, "");
  p.push_back(under);
  p.push_back(Window(under, 1, 1));
  for (int node = 2; node <= 8; ++node) p.push_back(Window(under, node <= 6 ? 1 : node - 5, node));
  p.push_back(Window(under, 2, 7));
  p.push_back(under);
  p.push_back(Form(7, ""));
  p.push_back(Form(7, "9"));
  return p;
}

}  // namespace platform::form_pictures
