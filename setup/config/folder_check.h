// The after-edit rule of setting 11: the way from the setup screen into the node table.
#pragma once

#include "services/text_screen.h"

namespace config {

void CheckNodeTableFolder(services::KeyCode& exit_key);

}  // namespace config
