// The program's stop after a failure it cannot go on from. It lives above the file
// services, which only report (FileError and the failure text), and draws on the screen.
#pragma once

#include <string_view>

#include "services/files.h"
#include "services/stop.h"
#include "services/text_screen.h"

namespace services {

// The stop to hand back to main. Code 1: the missing screen library message on row 1, and
// when `what` is given, the line "bh_setup: " + what for standard error. Any other code:
// nothing drawn; the line "bh_setup: " + what + ": " + LastFailureText(files).
Stop FatalStop(TextScreen& screen, const FileServices& files, int code, std::string_view what = {});

}  // namespace services
