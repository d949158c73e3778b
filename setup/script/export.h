// bh_setup --export: the game folder's settings and node table as one text file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/files.h"

namespace script {

struct ExportOutcome {
  bool ok = false;
  std::string text;                   // the file, UTF-8
  std::string failure;                // why there is none
  std::vector<std::string> warnings;  // what the sysop should know although it was written
};

// The current folder's BRIMVALE.CFG and the DOORINFO.DAT its setting 11 names.
ExportOutcome ExportGame(services::FileServices& files, std::string_view version);

// The text of the export of these files' bytes (none: the file is missing), for the tests.
struct TableSource {
  enum class State { kPresent, kMissing, kNotRead } state = State::kPresent;
  std::string bytes;
  std::string where;   // "NODES\DOORINFO.DAT"
  std::string reason;  // why it was not read
};
std::string ExportText(const std::string* config_bytes, const TableSource& table, std::string_view version);

}  // namespace script
