// Code page 437, the PC character set of every text the setup program handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The character a cell byte shows (0x00 as a blank, 0x01 as ☺, 0xB3 as │, ...).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte that shows `code_point`, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t code_point);
// Appends the UTF-8 bytes of `code_point`; returns how many.
std::size_t AppendUtf8(std::string& out, char32_t code_point);

}  // namespace platform
