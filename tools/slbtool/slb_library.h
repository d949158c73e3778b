// The screen library compiler, reader and renderer behind slbtool.
//
// A screen source file is UTF-8 text, one screen or several:
//   # a comment
//   screen 52 "help: board name"     starts screen 52; its name is at most 20 characters
//   area 18,4 22,77                  the rectangle the screen may draw in (rows, columns)
//   keepout 2,28 16,77               a rectangle inside the area it must leave alone
//   color fg=white bg=blue           colours for the lines that follow
//   @18,4 fg=15 bg=1                 where the next text line starts (and colours)
//   | text drawn as it stands        one screen row; the next | line goes one row down
//   fill 13,28 17,65 bg=blue         the rectangle in blanks of the current (or given) colour
// Inside a text line, {fg=yellow} or {bg=red} changes the colour for the rest of the line,
// {} goes back to the line's colour and {{ is a literal {.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace slb {

struct Screen {
  int number = 0;
  std::string name;  // code page 437 bytes
  std::string data;  // screen data with ESC commands
  std::string origin;  // file:line of its "screen" line
};

// Compiles the screens of one source file and appends them to `screens`. On a fault,
// returns false with `error` as "file:line: what is wrong".
bool CompileSource(std::string_view source, std::string_view file_name, std::vector<Screen>& screens,
                   std::string& error);

// The library file: an index entry for every number from 1 to the highest screen (unused
// numbers get an empty entry), then the data of the screens in number order. Returns
// false with `error` when two screens share a number.
bool BuildLibrary(std::vector<Screen> screens, std::string& library, std::string& error);

struct IndexEntry {
  int number = 0;
  std::uint32_t start = 0;  // 1-based file position of the first data byte
  std::uint32_t length = 0;
  std::string name;  // code page 437, trailing blanks removed
};

// The index entries of a library file: entries are read until the first screen's data
// begins (or the file ends).
std::vector<IndexEntry> ReadIndex(std::string_view library);

// The data of screen `number` as the setup program reads it: the entry at (number - 1) * 28
// figured in 16 bits, a data text of (length & 0xFFFF) blanks filled from the file where
// the file has the bytes. An entry beyond the end of the file gives empty data.
std::string ScreenData(std::string_view library, int number);

// Draws the data of each screen in turn, in order, on a screen cleared in light grey on
// black, and gives the picture.
platform::ScreenImage RenderScreens(const std::vector<std::string>& datas);

// The picture as 25 lines of UTF-8 text; with ansi, coloured with terminal escape codes,
// otherwise plain with trailing blanks removed.
std::string PictureText(const platform::ScreenImage& image, bool ansi);

}  // namespace slb
