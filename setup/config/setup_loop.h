// The setup field loop: the program's main flow.
#pragma once

#include "services/text_screen.h"

namespace config {

using services::KeyCode;

// An after-edit rule gets the key that ended the edit and may change it.
using AfterEditRule = void (*)(KeyCode& exit_key);

// The entry of bh_setup; every way out ends the program.
[[noreturn]] void RunSetup();

// Setting 8 gets setting 7 up to its first "." when it is blank.
void FillSetting8(KeyCode& exit_key);

}  // namespace config
