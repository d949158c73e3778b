// The node table DOORINFO.DAT without a screen: a record's three columns as the exported file
// shows them, and the node editor's rules applied to values from a file or a command line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_table.h"
#include "script/settings.h"

namespace script {

inline constexpr int kColumns = 3;  // port address, interrupt line, drop-file folder
std::string_view ColumnKey(int column);  // "port", "irq", "folder"
int ColumnOfKey(std::string_view key);   // -1 for none
int ColumnWidth(int column);

// A record's columns as the file shows them: the field's bytes without the blanks that fill
// it at the end.
using NodeColumns = std::array<std::string, kColumns>;
NodeColumns ColumnsOf(std::string_view record);
// The record of these columns, each filled with blanks to its width (each fits).
std::string RecordOf(const NodeColumns& columns);

// A column's value as the node editor stores it when typed: capitals, the interrupt line's
// number characters, the folder's stored form. Empty `error` when the editor takes it.
std::string TypedColumn(int column, std::string_view given, std::string& error);
// The record is what the node editor stores for what it shows (a record it could have
// written): the export then needs no copy of its bytes.
bool EditorStores(std::string_view record);

// What a file or command line gives for one node: its columns, and the record's own bytes
// (kept while the columns are those the bytes show).
struct GivenNode {
  std::array<std::optional<GivenSetting>, kColumns> columns;
  std::optional<GivenSetting> record;
  bool Any() const;
};

struct NodeProblem {
  int node = 0;
  int line = 0;
  std::string text;  // "irq: takes only ..."
};

// Node `node`'s record after `given`: from `base` (the record's bytes as they stand), a
// given column that differs from what base shows (every given one, without
// `unchanged_stays`) typed through the editor's rules. A given record of its own stands for
// base, and stays as it is when no column differs from it.
std::string ApplyNode(int node, std::string_view base, const GivenNode& given, bool unchanged_stays,
                      std::vector<NodeProblem>& problems);

// Problems of neighbouring nodes that say the same of the same line, told once: "nodes
// 1-32: folder ..." (as "LINE\tTEXT").
struct MergedProblem {
  int line = 0;
  std::string text;
};
std::vector<MergedProblem> MergeNodeProblems(const std::vector<NodeProblem>& problems);

// "7" or "5-250".
std::string NodeRange(int first, int last);

}  // namespace script
