// bh_setup's state for one run, in one record that the program's main creates and hands
// down: the services (screen, field editor, files, screen library), the configuration,
// the node table's row painter, and the note waiting for the next help text.
#pragma once

#include <string>
#include <vector>

#include "config/config_file.h"
#include "nodes/node_table.h"
#include "services/game_lock.h"
#include "services/services.h"

namespace config {

using services::KeyCode;
using services::MaybeStop;

struct Setup {
  services::Services sv;
  DoorConfig config;
  nodes::NodePainter node_painter;
  // A note of a few short lines for the sysop, drawn in bright white on red on the last rows
  // of the help area after the next help text; it stays until the help area is drawn again.
  std::vector<std::string> pending_note;
  // The game folder's lock: held, or held by another run (then this run only looks: it
  // saves nothing, neither the configuration nor a node).
  services::GameLock lock;
  bool look_only = false;
  // BRIMVALE.CFG as it was loaded, to tell a change by another program at the save.
  ConfigOnDisk loaded;
};

// An after-edit rule gets the key that ended the edit and may change it.
using AfterEditRule = MaybeStop (*)(Setup& setup, KeyCode& exit_key);

}  // namespace config
