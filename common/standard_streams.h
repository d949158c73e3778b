// The programs' standard streams carry exactly the bytes written to them. On Windows the C
// runtime's text mode would write each LF as CR LF (a CR LF as CR CR LF) and end reading at
// 0x1A; a program calls UseBinaryStandardStreams first thing, before any output.
#pragma once

#include <string_view>

namespace common {

// Standard input, output and error in binary mode on Windows; nothing elsewhere.
void UseBinaryStandardStreams();

// Writes `line` and a line end to standard error in one write: on Windows through the
// console as UTF-16 when standard error is one (the line is UTF-8), ended by CR LF there.
void WriteErrorLine(std::string_view line);

}  // namespace common
