/*
 * Builds the text of an export: a header, an [export] format line, a [settings] section with every
 * setting, an optional [BRIMVALE.CFG] section with the configuration's raw bytes, and a
 * [DOORINFO.DAT] section for the node table. ExportGame reads the configuration first, because its
 * setting 11 decides which folder the node table is read from, then passes both to ExportText.
 * ExportText appends the sections in that fixed order through AppendSettings and AppendTable. Node
 * records the editor would store are folded into runs whose columns repeat with the node number
 * shown as {n}; any other record is written with its raw bytes.
 */
#include "script/export.h"

#include <algorithm>
#include <array>

#include "config/rules.h"
#include "nodes/node_table.h"
#include "script/game_files.h"
#include "script/game_text.h"
#include "script/nodes.h"
#include "script/settings.h"
#include "script/value_text.h"

namespace script {
namespace {

constexpr int kRecord = nodes::kNodeRecordLength;

// "key = value" and its further parts, each on an indented line under the first.
void AppendKey(std::string& out, std::string_view key, std::size_t key_width, const std::vector<std::string>& parts) {
  // The key is padded to key_width so the "=" signs of a section line up, and later parts start
  // one column past the "=". With key "bytes" and width 6 the head is "bytes  =" (8 characters),
  // so continuation lines are indented by 9 spaces. parts must not be empty, since front() is
  // read; an empty first part leaves a bare "key =".
  std::string head(key);
  if (head.size() < key_width) head.resize(key_width, ' ');
  head += " =";
  out += head;
  if (!parts.front().empty()) out += " " + parts.front();
  out += "\n";
  for (std::size_t i = 1; i < parts.size(); ++i) out += std::string(head.size() + 1, ' ') + parts[i] + "\n";
}

// The export's settings need no copy of the file: it is what the setup screen saves for
// them, and each setting is one the screen stores as it is.
bool ScreenWritesIt(std::string_view bytes, const LoadedSettings& loaded) {
  if (loaded.older_layout || SavedBytes(loaded.values) != bytes) return false;
  GivenSettings given;
  for (int n = 1; n <= config::kSettingCount; ++n)
    given[static_cast<std::size_t>(n - 1)] = GivenSetting{loaded.values[n], 0};
  config::DoorConfig empty;
  const SettingsOutcome typed = ApplySettings(empty, given, false);
  return typed.problems.empty() && typed.values.settings == loaded.values.settings;
}

void AppendSettings(std::string& out, const std::string& bytes) {
  const LoadedSettings loaded = SettingsOfBytes(bytes);
  std::size_t width = 0;
  for (int n = 1; n <= config::kSettingCount; ++n)
    width = std::max(width, (std::to_string(n) + " " + SettingKey(n)).size());
  out += "\n[settings]\n";
  for (int n = 1; n <= config::kSettingCount; ++n) {
    std::string key = std::to_string(n);
    key.resize(2, ' ');
    key += " " + SettingKey(n);
    AppendKey(out, key, width, ValueText(loaded.values[n]));
  }
  // The raw section follows only when the screen's own saving would not give back these exact
  // bytes.
  if (ScreenWritesIt(bytes, loaded)) return;
  out += "\n[BRIMVALE.CFG]\n"
         "; The file's own bytes, line by line: --import writes them back as they are while\n"
         "; the settings above are unchanged, and the settings the setup screen's way otherwise.\n";
  // The layout is written so that an import can check it against the layout the bytes turn out to
  // have.
  AppendKey(out, "layout", 6, {loaded.older_layout ? "older" : "current"});
  AppendKey(out, "bytes", 6, ValueText(bytes, true));
}

// How one column of a run of nodes is written: as it is, or with the node number as {n}
// (every place it stands, or only the last).
enum class Pattern { kNone, kLast, kEvery };

// Splits a column at plain substring matches of the node number, so node 1 also matches inside
// "10". kNone keeps the text whole. kLast cuts around the last match, or keeps it whole when there
// is none. kEvery cuts at each match. For "NODE5\5" and node 5, kLast gives {"NODE5\", ""} and
// kEvery gives {"NODE", "\", ""}. A single segment means the pattern has no {n} place.
std::vector<std::string> Segments(std::string_view text, int node, Pattern pattern) {
  const std::string number = std::to_string(node);
  std::vector<std::string> segments;
  if (pattern == Pattern::kNone) return {std::string(text)};
  if (pattern == Pattern::kLast) {
    const std::size_t at = text.rfind(number);
    if (at == std::string_view::npos) return {std::string(text)};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + number.size()))};
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(number, from);
    if (at == std::string_view::npos) break;
    segments.emplace_back(text.substr(from, at - from));
    from = at + number.size();
  }
  segments.emplace_back(text.substr(from));
  return segments;
}

// Joins the segments with the node number between each pair, so Expand(Segments(t, n, p), n) gives
// t back. For another node it gives that node's column under the same pattern: {"NODE", "\", ""}
// with node 6 gives "NODE6\6".
std::string Expand(const std::vector<std::string>& segments, int node) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    out += segments[i];
    if (i + 1 < segments.size()) out += std::to_string(node);
  }
  return out;
}

std::string_view RecordAt(std::string_view table, int node) {
  // Nodes count from 1, so node 3 starts at byte 2 * kRecord. Callers pass only nodes within the
  // whole records.
  return table.substr(static_cast<std::size_t>(node - 1) * kRecord, kRecord);
}

void AppendNodes(std::string& out, std::string_view table, int records) {
  int node = 1;
  while (node <= records) {
    const std::string_view record = RecordAt(table, node);
    const NodeColumns columns = ColumnsOf(record);
    if (!EditorStores(record)) {
      // Not what the editor would store for what it shows: its bytes go with it.
      out += "\n[node " + std::to_string(node) + "]\n";
      for (int c = 0; c < kColumns; ++c) AppendKey(out, ColumnKey(c), 6, ValueText(columns[static_cast<std::size_t>(c)]));
      AppendKey(out, "record", 6, ValueText(record));
      ++node;
      continue;
    }
    // The longest run of nodes from here that one pattern per column gives.
    std::array<std::vector<std::string>, kColumns> chosen;
    int last = records;
    for (int c = 0; c < kColumns; ++c) {
      int best_last = -1;
      for (Pattern p : {Pattern::kNone, Pattern::kLast, Pattern::kEvery}) {
        const auto segments = Segments(columns[static_cast<std::size_t>(c)], node, p);
        // A kLast or kEvery split with no {n} place is the same as kNone, so it is skipped.
        if (p != Pattern::kNone && segments.size() == 1) continue;
        int end = node;
        while (end + 1 <= records && EditorStores(RecordAt(table, end + 1)) &&
               ColumnsOf(RecordAt(table, end + 1))[static_cast<std::size_t>(c)] == Expand(segments, end + 1))
          ++end;
        // Because the test is strict, a tie goes to the earlier pattern, so a plain value is
        // preferred over a {n} form that covers the same run.
        if (end > best_last) {
          best_last = end;
          chosen[static_cast<std::size_t>(c)] = segments;
        }
      }
      // The section ends where the first column stops matching, so every column of every node in
      // the run is reproduced. kNone always reaches at least this node, so last is never below
      // node and the loop moves on.
      last = std::min(last, best_last);
    }
    out += "\n[node " + NodeRange(node, last) + "]\n";
    for (int c = 0; c < kColumns; ++c) {
      const auto& segments = chosen[static_cast<std::size_t>(c)];
      // A single node, or a column with no {n} place, is written literally; otherwise PatternText
      // writes the segments joined by {n}.
      if (last == node || segments.size() == 1)
        AppendKey(out, ColumnKey(c), 6, ValueText(columns[static_cast<std::size_t>(c)]));
      else
        AppendKey(out, ColumnKey(c), 6, {PatternText(segments)});
    }
    node = last + 1;
  }
}

void AppendTable(std::string& out, const TableSource& table) {
  out += "\n[DOORINFO.DAT]\n";
  if (table.state == TableSource::State::kMissing) {
    out += "; There is no " + table.where + ": --import leaves the node table alone.\n";
    AppendKey(out, "table", 7, {"missing"});
    return;
  }
  if (table.state == TableSource::State::kNotRead) {
    out += "; " + table.where + " could not be read (" + table.reason + "): --import leaves the node table alone.\n";
    AppendKey(out, "table", 7, {"not-read"});
    return;
  }
  // Records past kNodeCount and any cut record at the end both fall into the after bytes. A file
  // of 2 whole records plus 10 bytes gives records 2, with the 10 bytes written as "after".
  const std::size_t whole = table.bytes.size() / kRecord;
  const int records = static_cast<int>(std::min<std::size_t>(whole, nodes::kNodeCount));
  out += "; " + table.where + ": " + std::to_string(whole) + " records of " + std::to_string(kRecord) + " bytes";
  if (table.bytes.size() % kRecord) out += " and " + std::to_string(table.bytes.size() % kRecord) + " bytes of one more";
  out += ".\n";
  AppendKey(out, "table", 7, {"present"});
  // A full table leaves out the records line; an import then assumes kNodeCount.
  if (records != nodes::kNodeCount) AppendKey(out, "records", 7, {std::to_string(records)});
  const std::string_view after = std::string_view(table.bytes).substr(static_cast<std::size_t>(records) * kRecord);
  if (!after.empty()) AppendKey(out, "after", 7, ValueText(after));
  AppendNodes(out, table.bytes, records);
}

}  // namespace

// A null config_bytes means there is no configuration file; only a comment stands in for its
// sections.
std::string ExportText(const std::string* config_bytes, const TableSource& table, std::string_view version) {
  std::string out =
      "; Brimvale Hoard: the settings (BRIMVALE.CFG) and the node table (DOORINFO.DAT) of a game,\n"
      "; written by bh_setup " +
      std::string(version) +
      " --export. Load it into a game folder with: bh_setup --import FILE\n"
      "; Text is code page 437 shown as Unicode. A value in \"...\" takes \\\\ \\\" \\r \\n \\t and \\xHH,\n"
      "; and may go on in quoted parts on indented lines; \";\" after a blank starts a comment.\n"
      "; In a node section {n} stands for the node's number.\n"
      "\n[export]\nformat = " +
      std::to_string(kFormat) + "\n";
  if (config_bytes)
    AppendSettings(out, *config_bytes);
  else
    out += "\n; There is no BRIMVALE.CFG: --import leaves it alone.\n";
  AppendTable(out, table);
  return out;
}

ExportOutcome ExportGame(services::FileServices& files, std::string_view version) {
  ExportOutcome outcome;
  const GameFile config = ReadGameFile(files, config::ConfigFileName(), kConfigLimit);
  // A configuration that is too large, cannot be read or cannot be reached stops the export. ok
  // stays false and text stays empty.
  if (config.state == FileState::kTooLarge) {
    outcome.failure = config::ConfigFileName() + " has " + config.reason + ": more than a configuration can hold (" +
                      std::to_string(kConfigLimit) + " bytes)";
    return outcome;
  }
  if (config.state == FileState::kUnreadable || config.state == FileState::kUnreachable) {
    outcome.failure = config::ConfigFileName() + " cannot be read: " + config.reason;
    return outcome;
  }
  const bool has_config = config.state == FileState::kPresent;
  // Without a configuration the folder is empty, so the table is looked for under its bare name in
  // the current folder.
  const std::string folder = has_config ? config::NodeTableFolderOf(SettingsOfBytes(config.bytes).values[11]) : "";
  TableSource table;
  table.where = TableName(folder);
  const GameFile file = ReadGameFile(files, table.where, kTableLimit);
  switch (file.state) {
    case FileState::kPresent:
      table.bytes = file.bytes;
      break;
    case FileState::kMissing:
      table.state = TableSource::State::kMissing;
      break;
    case FileState::kTooLarge:
      outcome.failure = table.where + " has " + file.reason + ": more than a node table can hold";
      return outcome;
    case FileState::kUnreadable:
      outcome.failure = table.where + " cannot be read: " + file.reason;
      return outcome;
    // Only this failure of the table read lets the export go on, with the table marked as not read
    // and a warning.
    case FileState::kUnreachable:
      // Setting 11 names a folder this machine cannot reach (a drive not mapped): the
      // settings are still worth keeping.
      table.state = TableSource::State::kNotRead;
      table.reason = file.reason;
      outcome.warnings.push_back("the node table " + table.where + " was not read: " + file.reason);
      break;
  }
  // The pointer refers to config, which lives until this function returns.
  outcome.text = ExportText(has_config ? &config.bytes : nullptr, table, version);
  outcome.ok = true;
  return outcome;
}

}  // namespace script
