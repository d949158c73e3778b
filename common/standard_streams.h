// The programs' standard streams carry exactly the bytes written to them. On Windows the C
// runtime's text mode would write each LF as CR LF (a CR LF as CR CR LF) and end reading at
// 0x1A; a program calls UseBinaryStandardStreams first thing, before any output.
#pragma once

namespace common {

// Standard input, output and error in binary mode on Windows; nothing elsewhere.
void UseBinaryStandardStreams();

}  // namespace common
