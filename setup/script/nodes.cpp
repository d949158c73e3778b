/*
 * Works on node table records as three fixed-width columns: port, irq and folder at 4, 2 and 40
 * bytes from the record's start. ColumnsOf and RecordOf convert between a record and its columns,
 * TypedColumn applies the node editor's rules to one value, and ApplyNode builds a node's new
 * record from the bytes as they stand and the columns a file or command line gives. The problems
 * ApplyNode collects are folded over neighbouring nodes by MergeNodeProblems.
 */
#include "script/nodes.h"

#include <algorithm>

#include "config/config_file.h"
#include "script/value_text.h"
#include "services/field_edit.h"

namespace script {
namespace {

constexpr std::array<std::string_view, kColumns> kKeys = {"port", "irq", "folder"};
// Widths in key order, so port is bytes 0-3, irq bytes 4-5 and folder bytes 6-45.
constexpr std::array<int, kColumns> kWidths = {4, 2, 40};
constexpr int kPort = 0, kIrq = 1, kFolder = 2;

using config::Upper;

std::string Padded(std::string_view text, int width) {
  // Cuts to the width first, then fills with blanks: "3F8" at width 4 gives "3F8 ".
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

}  // namespace

std::string_view ColumnKey(int column) { return kKeys[static_cast<std::size_t>(column)]; }

int ColumnOfKey(std::string_view key) {
  for (int c = 0; c < kColumns; ++c)
    if (kKeys[static_cast<std::size_t>(c)] == key) return c;
  return -1;
}

int ColumnWidth(int column) { return kWidths[static_cast<std::size_t>(column)]; }

NodeColumns ColumnsOf(std::string_view record) {
  NodeColumns columns;
  std::size_t at = 0;
  for (int c = 0; c < kColumns; ++c) {
    // min keeps substr from throwing on a short record; columns past its end come out empty.
    std::string field(record.substr(std::min(at, record.size()), static_cast<std::size_t>(ColumnWidth(c))));
    while (!field.empty() && field.back() == ' ') field.pop_back();
    columns[static_cast<std::size_t>(c)] = field;
    at += static_cast<std::size_t>(ColumnWidth(c));
  }
  return columns;
}

std::string RecordOf(const NodeColumns& columns) {
  std::string record;
  for (int c = 0; c < kColumns; ++c) record += Padded(columns[static_cast<std::size_t>(c)], ColumnWidth(c));
  return record;
}

std::string TypedColumn(int column, std::string_view given, std::string& error) {
  error.clear();
  for (char ch : given) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) {
      // The value comes back as given with the error, and no later rule is applied.
      error = "the node editor cannot type " + ShownByte(b);
      return std::string(given);
    }
  }
  const std::size_t width = static_cast<std::size_t>(ColumnWidth(column));
  std::string value = Upper(given);
  if (column == kFolder) {
    // A folder that fills the field keeps no room for its final "\" (the editor cuts it).
    const std::string stored = nodes::StoredFolder(value);
    // The width check is on the typed value with its blanks trimmed, while the stored form cut to
    // the width is what comes back.
    if (services::TrimText(value).size() > width) {
      error = "more than the field's " + std::to_string(width) + " characters";
      return value;
    }
    return stored.substr(0, width);
  }
  if (value.size() > width) {
    error = "more than the field's " + std::to_string(width) + " characters";
    return value;
  }
  if (column == kIrq)
    for (char ch : value)
      if (ch != ' ' && !services::IsNumericCharacter(static_cast<unsigned char>(ch))) {
        error = "not a number: the field takes only 0-9 - + . E e";
        return value;
      }
  return value;
}

bool EditorStores(std::string_view record) {
  if (record.size() != static_cast<std::size_t>(nodes::kNodeRecordLength)) return false;
  const NodeColumns shown = ColumnsOf(record);
  NodeColumns typed;
  for (int c = 0; c < kColumns; ++c) {
    std::string error;
    typed[static_cast<std::size_t>(c)] = TypedColumn(c, shown[static_cast<std::size_t>(c)], error);
    if (!error.empty()) return false;
  }
  // A record passes only when retyping what it shows rebuilds it byte for byte: a port shown as
  // "3f8" retypes as "3F8", so that record fails.
  return RecordOf(typed) == record;
}

bool GivenNode::Any() const {
  if (record) return true;
  for (const auto& c : columns)
    if (c) return true;
  return false;
}

std::string ApplyNode(int node, std::string_view base, const GivenNode& given, bool unchanged_stays,
                      std::vector<NodeProblem>& problems) {
  std::string record(given.record ? std::string_view(given.record->bytes) : base);
  // Shorter bytes are filled with blanks and longer ones cut, so the columns below always come
  // from a record of full length.
  record.resize(static_cast<std::size_t>(nodes::kNodeRecordLength), ' ');
  const bool keeps = unchanged_stays || given.record.has_value();
  NodeColumns columns = ColumnsOf(record);
  bool changed = false;
  for (int c = 0; c < kColumns; ++c) {
    const auto& in = given.columns[static_cast<std::size_t>(c)];
    // With keeps, a given column equal to what the record shows is skipped: base port "3F8" and
    // given "3F8" leave the port alone, while without keeps it is retyped even when equal.
    if (!in || (keeps && in->bytes == columns[static_cast<std::size_t>(c)])) continue;
    std::string error;
    columns[static_cast<std::size_t>(c)] = TypedColumn(c, in->bytes, error);
    changed = true;
    // A value the editor refuses is still stored and counts as a change; its problem is told with
    // the node and the value's line.
    if (!error.empty()) problems.push_back({node, in->line, std::string(ColumnKey(c)) + ": " + error});
  }
  // With nothing typed, the record comes back untouched apart from the blank fill added above.
  if (!changed) return record;
  // The columns not given keep their bytes; the typed ones are filled with blanks.
  std::string out = record;
  std::size_t at = 0;
  for (int c = 0; c < kColumns; ++c) {
    const auto& in = given.columns[static_cast<std::size_t>(c)];
    const std::size_t width = static_cast<std::size_t>(ColumnWidth(c));
    // The same skip test as above, against the record's own columns because `columns` now holds
    // typed values; only typed columns are overwritten, and the rest keep their exact bytes.
    if (in && !(keeps && in->bytes == ColumnsOf(record)[static_cast<std::size_t>(c)]))
      out.replace(at, width, Padded(columns[static_cast<std::size_t>(c)], static_cast<int>(width)));
    at += width;
  }
  return out;
}

std::string NodeRange(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

std::vector<MergedProblem> MergeNodeProblems(const std::vector<NodeProblem>& problems) {
  std::vector<NodeProblem> sorted = problems;
  // Sorting by line, then text, then node puts a line's problems with the same text next to each
  // other in node order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const NodeProblem& a, const NodeProblem& b) {
    return a.line != b.line ? a.line < b.line : a.text != b.text ? a.text < b.text : a.node < b.node;
  });
  std::vector<MergedProblem> merged;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1].line == sorted[i].line && sorted[j + 1].text == sorted[i].text &&
           sorted[j + 1].node == sorted[j].node + 1)
      ++j;
    const std::string nodes = sorted[i].node == sorted[j].node ? "node " + std::to_string(sorted[i].node)
                                                                 : "nodes " + NodeRange(sorted[i].node, sorted[j].node);
    merged.push_back({sorted[i].line, nodes + ": " + sorted[i].text});
    i = j + 1;
  }
  return merged;
}

}  // namespace script
