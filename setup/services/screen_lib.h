// The screen library BRIMVALE.SLB: numbered screens of text with embedded commands for
// position, colour and runs of blanks.
#pragma once

#include <string_view>

namespace services {

inline constexpr std::string_view kGameBaseName = "BRIMVALE";

// Draws screen `number` over what the screen shows; clears it first when clear_first is
// not 0. A missing library ends the program (FatalStop 1).
void ShowScreen(int number, int clear_first);

}  // namespace services
