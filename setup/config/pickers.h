// Board type and drop-file pickers: the after-edit rules of settings 5 and 6.
#pragma once

#include "services/text_screen.h"

namespace config {

void PickBoardType(services::KeyCode& exit_key);
void PickDropFile(services::KeyCode& exit_key);
void ShowDropFileNote();

}  // namespace config
