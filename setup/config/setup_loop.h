// The setup field loop: the program's main flow.
#pragma once

#include <string>
#include <vector>

#include "services/text_screen.h"

namespace config {

using services::KeyCode;

// An after-edit rule gets the key that ended the edit and may change it.
using AfterEditRule = void (*)(KeyCode& exit_key);

// The entry of bh_setup; every way out ends the program.
[[noreturn]] void RunSetup();

// Setting 8 gets setting 7 up to its first "." when it is blank. A setting 7 that would be
// saved as LOG or NOLOG is refused: a note, and the exit key 0 (the setting is edited again).
void FillSetting8(KeyCode& exit_key);

// A note of a few short lines for the sysop, drawn in bright white on red on the last rows
// of the help area after the next help text; it stays until the help area is drawn again.
void ShowNoteWithNextHelp(std::vector<std::string> lines);

}  // namespace config
