#include "config/folder_check.h"

namespace config {

// Placeholder until the node table lands: leaves the key as it is.
void CheckNodeTableFolder(services::KeyCode&) {}

}  // namespace config
