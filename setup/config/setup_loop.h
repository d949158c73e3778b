// The setup field loop: the program's main flow.
#pragma once

#include "config/setup.h"

namespace config {

// The run of bh_setup on `setup` (a fresh record whose screen has its console): the setup
// screen, the fourteen settings, the question on leaving. Returns how the run ended, for
// main to end the program with: after the exit question's Y or N (status 0, no message),
// or a stop on the way (FatalStop, or no more keys).
services::Stop RunSetup(Setup& setup);

// Setting 8 gets setting 7 up to its first "." when it is blank. (A setting 7 that would be
// saved as LOG or NOLOG is refused only where it would be saved: Y at the exit question.)
MaybeStop FillSetting8(Setup& setup, KeyCode& exit_key);

}  // namespace config
