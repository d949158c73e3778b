// What --import and --set write into the game folder, worked out before anything is
// written: every problem is found first, and a plan with problems writes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/game_text.h"
#include "services/files.h"

namespace script {

struct GamePlan {
  std::optional<std::string> config_bytes;  // BRIMVALE.CFG's new bytes
  std::string table_folder;                 // setting 11's folder
  std::optional<std::string> table_bytes;   // DOORINFO.DAT's new bytes there
  std::vector<LineProblem> problems;        // line 0: the file as a whole
  std::vector<std::string> notes;           // told on standard error when it is written
};

// The file's game in the current folder: the settings and nodes it gives through the setup
// screen's rules, the copies of bytes it keeps where nothing changed.
GamePlan PlanImport(services::FileServices& files, const GameText& text);
// Single changes to the game as it stands: only what `changes` gives changes.
GamePlan PlanChanges(services::FileServices& files, const GameText& changes);

// Writes the plan: the node table first, then the configuration, so that a configuration
// never names a folder without its table; each file whole or not at all, and only when its
// bytes change. `done` gets one line per file ("written: NODES\DOORINFO.DAT"); false with
// `failure` when a write failed (a configuration after a failed table is not written).
bool WritePlan(services::FileServices& files, const GamePlan& plan, std::vector<std::string>& done,
               std::string& failure);

}  // namespace script
