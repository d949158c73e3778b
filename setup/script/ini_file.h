// The exported text file read through inih, with the line of every section, key and value
// part, and the lines inih passes over or cannot read told as problems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/value_text.h"

namespace script {

// The longest line inih takes (INI_MAX_LINE 200, less the line end and the NUL).
inline constexpr std::size_t kMaxLineBytes = 198;

struct IniEntry {
  std::string key;
  int line = 0;
  std::vector<ValuePart> parts;  // the value, and the indented lines that go on with it
};

struct IniSection {
  std::string name;  // "" for the keys before the first section
  int line = 0;
  std::vector<IniEntry> entries;
};

struct LineProblem {
  int line = 0;
  std::string text;
};

struct IniFile {
  std::vector<IniSection> sections;
  std::vector<LineProblem> problems;
};

IniFile ParseIni(std::string_view text);

// Keys and values as the file's readers compare them: small letters (ASCII only), and
// without the blanks and tabs around them.
std::string Lower(std::string_view text);
std::string Trimmed(std::string_view text);

}  // namespace script
