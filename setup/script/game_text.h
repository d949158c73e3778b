// The exported file's meaning: the settings, the node table's shape, the nodes, and the
// copies of file bytes the export keeps, each with its line; every section, key or value
// the file may not hold told as a problem with its line.
//
//   [export]        format = 1
//   [settings]      "N name = value" (or "N" or "name" alone) for settings 1 to 14
//   [BRIMVALE.CFG]  layout = current | older, bytes = "...": the file's own bytes
//   [DOORINFO.DAT]  table = present | missing | not-read, records = N, after = "..."
//   [node N], [node A-B]   port, irq, folder ({n} is the node number), record = "..."
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_table.h"
#include "script/ini_file.h"
#include "script/nodes.h"
#include "script/settings.h"

namespace script {

inline constexpr int kFormat = 1;

enum class TableState { kPresent, kMissing, kNotRead };

struct GameText {
  bool has_settings = false;
  int settings_line = 0;
  GivenSettings settings;
  int setting11_line = 0;  // where setting 11 is given (else the settings section)

  std::optional<GivenSetting> config_bytes;  // [BRIMVALE.CFG] bytes
  std::optional<bool> older_layout;          // [BRIMVALE.CFG] layout
  int layout_line = 0;

  bool has_table_section = false;
  int table_line = 0;
  TableState table = TableState::kPresent;
  std::optional<int> records;  // whole records of nodes 1 to 250
  int records_line = 0;
  std::optional<GivenSetting> after;  // bytes after the last of those records

  std::array<GivenNode, nodes::kNodeCount> nodes;
  std::array<int, nodes::kNodeCount> node_line{};  // the line of the node's section; 0: none
  int first_node_line = 0;

  std::vector<LineProblem> problems;

  // The file says something about the node table: it is written.
  bool GivesTable() const { return has_table_section || first_node_line != 0; }
};

GameText ReadGameText(const IniFile& file);

}  // namespace script
