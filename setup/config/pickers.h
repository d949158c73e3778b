// Board type and drop-file pickers: the after-edit rules of settings 5 and 6.
#pragma once

#include "config/setup.h"

namespace config {

MaybeStop PickBoardType(Setup& setup, KeyCode& exit_key);
MaybeStop PickDropFile(Setup& setup, KeyCode& exit_key);
MaybeStop ShowDropFileNote(Setup& setup);

}  // namespace config
