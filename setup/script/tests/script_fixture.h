// Game folders made for the tests of the script commands: a BRIMVALE.CFG and a node table
// of given bytes, and the default ones the setup screen writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "nodes/node_table.h"
#include "script/export.h"
#include "script/game_plan.h"
#include "script/game_text.h"
#include "script/ini_file.h"
#include "testing/support.h"

namespace script_test {

namespace fs = std::filesystem;

// Fourteen CR LF lines of a PCBoard game whose node table is in NODES\.
inline std::string PcboardConfig(const std::string& folder = "NODES\\") {
  return test_support::CrLfLines({"The Lantern and Quill BBS", "Ada Lovelace", "Y", "LOG", "PCBoard", "DOOR.SYS",
                                  "BRIMVALE.BUL", "BRIMVALE.ANS", "Welcome, traveller!", "PCBNODE", folder, "25",
                                  "30", "60"});
}

// The default table with node n's folder C:\PCB\NODEn\ for nodes 1 to `nodes`.
inline std::string PcboardTable(int nodes) {
  std::string table = nodes::DefaultTableBytes();
  for (int n = 1; n <= nodes; ++n) {
    std::string folder = "C:\\PCB\\NODE" + std::to_string(n) + "\\";
    folder.resize(40, ' ');
    table.replace(static_cast<std::size_t>(n - 1) * 46 + 6, 40, folder);
  }
  return table;
}

// Lays out a game folder: BRIMVALE.CFG (unless none) and the table in `table_folder` (a
// path below the game folder, "" for the game folder itself; unless none).
inline void LayOut(const fs::path& game, const std::optional<std::string>& config,
                   const std::optional<std::string>& table, const std::string& table_folder = "nodes") {
  if (config) test_support::WriteFileBytes(game / "BRIMVALE.CFG", *config);
  fs::create_directories(game / table_folder);
  if (table) test_support::WriteFileBytes(game / table_folder / "DOORINFO.DAT", *table);
}

// The plan of importing `text` into the current folder.
inline script::GamePlan Plan(const std::string& text) {
  services::FileServices files;
  return script::PlanImport(files, script::ReadGameText(script::ParseIni(text)));
}

// The problems of a plan, one "LINE: TEXT" a line.
inline std::string Problems(const script::GamePlan& plan) {
  std::string out;
  for (const auto& p : plan.problems) out += std::to_string(p.line) + ": " + p.text + "\n";
  return out;
}

}  // namespace script_test
