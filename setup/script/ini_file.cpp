#include "script/ini_file.h"

#include <ini.h>

#include <cstring>

namespace script {
namespace {

enum class LineKind { kNothing, kSection, kOther };

// The reader's state: the text, the line inih is working on and what became of it.
struct Reading {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;
  LineKind kind = LineKind::kNothing;
  bool starts_blank = false;
  bool handled = false;
  IniFile file;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned long cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) extra = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) extra = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) extra = 3, cp = b & 0x07, min = 0x10000;
    else return false;
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// What became of the line inih has just worked on: a line that is neither blank, a comment
// nor a section yet reached no handler call is one inih could not read.
void Settle(Reading& r) {
  if (r.kind == LineKind::kOther && !r.handled)
    r.file.problems.push_back({r.line, "neither a [section], a comment nor KEY = VALUE"});
}

char* ReadLine(char* buffer, int size, void* stream) {
  Reading& r = *static_cast<Reading*>(stream);
  Settle(r);
  r.kind = LineKind::kNothing;
  r.handled = false;
  if (r.at >= r.text.size()) return nullptr;
  const std::size_t end = r.text.find('\n', r.at);
  std::string_view line = r.text.substr(r.at, end == std::string_view::npos ? std::string_view::npos : end - r.at);
  r.at = end == std::string_view::npos ? r.text.size() : end + 1;
  ++r.line;
  if (r.line == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  // inih gets an empty line in place of one it must not see.
  std::string_view given = line;
  if (line.find('\0') != std::string_view::npos || !IsUtf8(line)) {
    r.file.problems.push_back({r.line, "bytes that are not UTF-8 text"});
    given = {};
  } else if (line.size() > kMaxLineBytes || line.size() + 2 > static_cast<std::size_t>(size)) {
    r.file.problems.push_back({r.line, "longer than " + std::to_string(kMaxLineBytes) +
                                           " bytes: write a long value in quoted parts on further lines"});
    given = {};
  }
  if (!given.empty()) std::memcpy(buffer, given.data(), given.size());  // {} has no data()
  buffer[given.size()] = '\n';
  buffer[given.size() + 1] = '\0';

  std::size_t first = 0;
  while (first < given.size() && IsBlank(given[first])) ++first;
  r.starts_blank = first > 0;
  if (first >= given.size() || given[first] == ';' || given[first] == '#') return buffer;
  if (given[first] != '[') {
    r.kind = LineKind::kOther;
    return buffer;
  }
  r.kind = LineKind::kSection;
  // The section as inih takes it: up to the "]" (a ";" after a blank ends it first).
  const std::string_view rest = given.substr(first + 1);
  std::size_t close = std::string_view::npos;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == ']') {
      close = i;
      break;
    }
    if (rest[i] == ';' && i > 0 && IsBlank(rest[i - 1])) break;
  }
  if (close == std::string_view::npos) {
    r.file.problems.push_back({r.line, "a section name without its closing ]"});
    return buffer;
  }
  std::size_t after = first + 1 + close + 1;
  while (after < given.size() && IsBlank(given[after])) ++after;
  if (after < given.size() && given[after] != ';')
    r.file.problems.push_back({r.line, "text after the section's ]"});
  r.file.sections.push_back({std::string(rest.substr(0, close)), r.line, {}});
  return buffer;
}

int Handle(void* user, const char* /*section*/, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  r.handled = true;
  IniSection& section = r.file.sections.back();
  if (r.starts_blank && !section.entries.empty()) {
    // An indented line goes on with the value above it.
    section.entries.back().parts.push_back({value, r.line});
    return 1;
  }
  section.entries.push_back({name, r.line, {{value, r.line}}});
  return 1;
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return std::string(text.substr(first, last - first));
}

IniFile ParseIni(std::string_view text) {
  Reading r;
  r.text = text;
  r.file.sections.push_back({"", 0, {}});
  ini_parse_stream(ReadLine, &r, Handle, &r);
  Settle(r);
  return std::move(r.file);
}

}  // namespace script
