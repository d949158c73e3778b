// The after-edit rule of setting 11: the way from the setup screen into the node table.
#pragma once

#include "config/setup.h"

namespace config {

MaybeStop CheckNodeTableFolder(Setup& setup, KeyCode& exit_key);

}  // namespace config
