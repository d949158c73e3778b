// Values of the exported text file: bytes of BRIMVALE.CFG and DOORINFO.DAT in code page 437,
// written as UTF-8 text a sysop can read and edit.
//
// A plain value is its characters as they are (code page 437 shown as Unicode; backslashes
// are folder separators, not escapes). A value that a plain one cannot carry (blanks at its
// ends, bytes without a printable form, a ";" the parser would take for a comment, a first
// '"') is quoted: "..." with \\ \" \r \n \t and \xHH. A long quoted value goes on in further
// quoted parts on the following lines, each indented.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace script {

// The text of `bytes` as the export writes it after "key = ": one part, or several quoted
// parts for the following lines (a raw file's lines each start a part of their own when
// `split_at_line_ends` is set). In node sections "{" is never written plain, so that a
// pattern's {n} is never read into a copied value.
std::vector<std::string> ValueText(std::string_view bytes, bool split_at_line_ends = false);

// The text of a node's pattern: `segments` joined by {n}, the node number. One part.
std::string PatternText(const std::vector<std::string>& segments);

// One part of a value as the parser gave it, and the line it is on.
struct ValuePart {
  std::string text;
  int line = 0;
};

// The bytes of a value, or `error` (empty on success) and the line it concerns. `node` is
// the node number that stands for {n} (0: no pattern, as in the settings).
struct DecodedValue {
  std::string bytes;
  std::string error;
  int line = 0;
};
DecodedValue DecodeValue(const std::vector<ValuePart>& parts, int node);

// The characters of one code page 437 byte in the text, for messages ("é", "\x01").
std::string ShownByte(unsigned char byte);
// The bytes as a message shows them: quoted and escaped as in the file.
std::string Quoted(std::string_view bytes);

}  // namespace script
