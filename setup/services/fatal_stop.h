// The program's stop after a file failure it cannot go on from. It lives above the file
// services, which only report (FileError and the failure text), and draws on the screen.
#pragma once

#include <string_view>

namespace services {

// Ends the program. Code 1: the missing screen library message on row 1, and when `what` is
// given, the line "bh_setup: " + what on standard error. Any other code: nothing drawn; one
// line on standard error: "bh_setup: " + what + ": " + LastFailureText().
[[noreturn]] void FatalStop(int code, std::string_view what = {});

}  // namespace services
