// bh_setup --check: what the game and the setup program need, one finding a line.
#pragma once

#include <string>
#include <vector>

#include "services/files.h"

namespace script {

enum class Level { kOk, kWarning, kError };

struct Finding {
  Level level = Level::kOk;
  std::string text;  // "BRIMVALE.CFG line 12: setting 12 (Turns per day) ..."
};

// The current folder's screen library, BRIMVALE.CFG, the node table's folder, DOORINFO.DAT
// and each node's drop-file folder.
std::vector<Finding> CheckGame(services::FileServices& files);

// "error: TEXT"
std::string FindingLine(const Finding& finding);
// "summary: errors=1 warnings=2"
std::string SummaryLine(const std::vector<Finding>& findings);

}  // namespace script
