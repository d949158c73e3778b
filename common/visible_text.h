// Text from outside the program (file and folder names, scores, screen source lines, TERM,
// system error texts) made safe to write to standard output or standard error.
//
// A terminal acts on control bytes: ESC starts a sequence that can set the window title or
// clear the screen, BEL rings, CR and LF move the cursor, and on terminals that take 8-bit
// controls 0x9B is CSI. VisibleText shows every such byte as the four characters \xHH
// (lower-case hex): bytes 0x00 to 0x1F, 0x7F and 0x80 to 0x9F. When a byte 0x80 to 0x9F is
// part of a well-formed UTF-8 character, all bytes of that character are shown that way,
// so that no half character is left behind (the price: such characters, ← or most CJK
// ones among them, show as hex). Other bytes, backslashes included, stay as they are: DOS
// names are full of backslashes, and a name that itself holds "\x1b" reads the same as one
// holding ESC, which is harmless in a message meant for a person.
//
// The program adds its own line ends after the text; a CR or LF inside the text is escaped.
#pragma once

#include <string>
#include <string_view>

namespace common {

std::string VisibleText(std::string_view text);
// The same, appended to `out` (no string of its own).
void AppendVisibleText(std::string& out, std::string_view text);

// True for the bytes VisibleText never lets through.
constexpr bool IsControlByte(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); }

}  // namespace common
