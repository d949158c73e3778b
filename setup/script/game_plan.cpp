/*
 * Turns the parsed text of an import, or a set of changes, into a GamePlan: the configuration
 * bytes and node table bytes to write, with line-numbered problems and notes. WritePlan then
 * writes the plan. PlanImport builds the files from the text alone, while PlanChanges edits the
 * game's current files. Both turn setting 11 into the table folder and run CheckTableFolder before
 * they plan anything for the table.
 */
#include "script/game_plan.h"

#include "config/rules.h"
#include "script/game_files.h"
#include "services/drive_map.h"

namespace script {
namespace {

constexpr int kRecord = nodes::kNodeRecordLength;
constexpr int kUnmappedDrive = 77;  // the file services' number of a drive letter not mapped

// The base configuration when there is none to start from, both for imported settings without kept
// bytes and for changes to a game with no configuration file.
config::DoorConfig NewConfiguration() {
  config::DoorConfig cfg;
  cfg[4] = "N";
  return cfg;
}

// The game's configuration as it stands: its bytes, or none; a problem when it is there but
// cannot be used.
std::optional<std::string> CurrentConfig(services::FileServices& files, GamePlan& plan) {
  const GameFile file = ReadGameFile(files, config::ConfigFileName(), kConfigLimit);
  if (file.state == FileState::kPresent) return file.bytes;
  if (file.state == FileState::kMissing) return std::nullopt;
  plan.problems.push_back({0, config::ConfigFileName() + " cannot be read: " + file.reason});
  return std::nullopt;
}

// Setting 11's folder check, as the setup screen makes it before it opens or creates the
// table: the folder must be there (a drive letter through the drive map). `table` gets the
// table's bytes when there is one.
bool CheckTableFolder(services::FileServices& files, GamePlan& plan, int line, bool must_write, GameFile& table) {
  // table is filled in for every outcome. The function returns true only for a present or missing
  // table. must_write decides whether an unmapped drive is a problem or only a note.
  table = ReadGameFile(files, TableName(plan.table_folder), kTableLimit);
  const std::string where = "setting 11 (Node table folder) " + FolderText(plan.table_folder);
  switch (table.state) {
    case FileState::kPresent:
    case FileState::kMissing:
      return true;
    case FileState::kUnreachable:
      if (table.error == kUnmappedDrive) {
        if (must_write)
          plan.problems.push_back({line, where + ": " + table.reason + ": the node table cannot be written there; " +
                                             services::kDriveMapHint});
        else
          plan.notes.push_back(where + ": " + table.reason + ": kept as given, but its node table was not looked at");
        return false;
      }
      plan.problems.push_back({line, where + " cannot be reached: " + table.reason});
      return false;
    case FileState::kUnreadable:
      plan.problems.push_back({line, TableName(plan.table_folder) + " cannot be read: " + table.reason});
      return false;
    case FileState::kTooLarge:
      plan.problems.push_back({line, TableName(plan.table_folder) + " has " + table.reason + ": more than a node table can hold"});
      return false;
  }
  return false;
}

void AddSettingProblems(GamePlan& plan, const SettingsOutcome& outcome) {
  for (const SettingProblem& p : outcome.problems) plan.problems.push_back({p.line, p.text});
}

void AddNodeProblems(GamePlan& plan, const std::vector<NodeProblem>& problems) {
  for (const MergedProblem& p : MergeNodeProblems(problems)) plan.problems.push_back({p.line, p.text});
}

}  // namespace

GamePlan PlanImport(services::FileServices& files, const GameText& text) {
  GamePlan plan;
  plan.problems = text.problems;

  std::string setting11;
  // Folder problems are blamed on setting 11's line if it was given, or else on the [settings]
  // header.
  int folder_line = text.setting11_line ? text.setting11_line : text.settings_line;
  if (text.has_settings) {
    config::DoorConfig base = NewConfiguration();
    const bool kept_bytes = text.config_bytes.has_value();
    // With kept bytes, the decoded file is the base, so settings that repeat it leave the bytes
    // exactly as given; any change falls back to the screen's SavedBytes.
    if (kept_bytes) {
      const LoadedSettings loaded = SettingsOfBytes(text.config_bytes->bytes);
      base = loaded.values;
      // A layout line that disagrees with the layout found in the bytes is a problem.
      if (text.older_layout && *text.older_layout != loaded.older_layout)
        plan.problems.push_back({text.layout_line, std::string("layout = ") + (*text.older_layout ? "older" : "current") +
                                                       ", but the bytes are of the " +
                                                       (loaded.older_layout ? "older" : "current") + " layout"});
    }
    const SettingsOutcome outcome = ApplySettings(base, text.settings, kept_bytes);
    AddSettingProblems(plan, outcome);
    if (kept_bytes && !outcome.AnyChanged()) {
      plan.config_bytes = text.config_bytes->bytes;
    } else {
      plan.config_bytes = SavedBytes(outcome.values);
      if (kept_bytes)
        plan.notes.push_back(config::ConfigFileName() +
                             ": settings changed, so it is written the setup screen's way, not as the bytes of [BRIMVALE.CFG]");
    }
    setting11 = outcome.values[11];
  } else {
    // Without [settings], setting 11 comes from the game's current configuration, so the table
    // goes where the game already looks. Folder problems are then blamed on the first node or the
    // table line.
    if (text.config_bytes)
      plan.problems.push_back({text.config_bytes->line, "[BRIMVALE.CFG] goes with the [settings] it holds"});
    if (const auto current = CurrentConfig(files, plan)) setting11 = SettingsOfBytes(*current).values[11];
    folder_line = text.first_node_line ? text.first_node_line : text.table_line;
  }
  plan.table_folder = config::NodeTableFolderOf(setting11);

  if (text.table != TableState::kPresent) {
    // Nodes given with a table marked missing or not-read are a problem.
    if (text.first_node_line || text.records || text.after)
      plan.problems.push_back({text.table_line, "nodes are given, but the table is " +
                                                    std::string(text.table == TableState::kMissing ? "missing" : "not-read")});
    // Only a configuration that is about to be written gets its folder checked, and only at the
    // level of a note.
    if (plan.config_bytes) {
      // The game's table, if any, stays; the configuration must still name a folder.
      GameFile table;
      CheckTableFolder(files, plan, folder_line, false, table);
    }
    return plan;
  }

  GameFile table;
  if (text.GivesTable()) {
    if (!CheckTableFolder(files, plan, folder_line, true, table)) return plan;
    // Nodes beyond records are problems, not records. Each node up to records is built from its
    // default record plus the given columns, and the after bytes follow. With records 3, the table
    // is 3 records followed by after.
    const int records = text.records.value_or(nodes::kNodeCount);
    std::string bytes;
    std::vector<NodeProblem> node_problems;
    for (int n = 1; n <= nodes::kNodeCount; ++n) {
      const int line = text.node_line[static_cast<std::size_t>(n - 1)];
      if (n > records) {
        if (line)
          plan.problems.push_back({line, "node " + std::to_string(n) + " lies past the table's " +
                                             std::to_string(records) + " records (records on line " +
                                             std::to_string(text.records_line) + ")"});
        continue;
      }
      nodes::NodeRecord record = nodes::DefaultRecord(n);
      const std::string base(reinterpret_cast<const char*>(&record), sizeof record);
      bytes += ApplyNode(n, base, text.nodes[static_cast<std::size_t>(n - 1)], false, node_problems);
    }
    if (text.after) bytes += text.after->bytes;
    AddNodeProblems(plan, node_problems);
    plan.table_bytes = bytes;
  } else if (text.has_settings) {
    // As the setup screen asks when setting 11 names a folder without a table: created, with
    // 250 default nodes; a table that is there stays.
    if (CheckTableFolder(files, plan, folder_line, false, table) && table.state == FileState::kMissing) {
      plan.table_bytes = nodes::DefaultTableBytes();
      plan.notes.push_back(TableName(plan.table_folder) + ": there was none, so it is made with 250 default nodes");
    }
  }
  return plan;
}

GamePlan PlanChanges(services::FileServices& files, const GameText& changes) {
  GamePlan plan;
  plan.problems = changes.problems;
  const std::size_t given_problems = plan.problems.size();
  const std::optional<std::string> current = CurrentConfig(files, plan);
  // The changes are not applied over a configuration that could not be read.
  if (plan.problems.size() > given_problems) return plan;  // the game's own file cannot be used
  const config::DoorConfig base = current ? SettingsOfBytes(*current).values : NewConfiguration();
  const SettingsOutcome outcome = ApplySettings(base, changes.settings, true);
  AddSettingProblems(plan, outcome);
  // The configuration is written only when some setting changed.
  if (outcome.AnyChanged()) plan.config_bytes = SavedBytes(outcome.values);
  plan.table_folder = config::NodeTableFolderOf(outcome.values[11]);
  const bool folder_changed = outcome.changed[10];
  const int folder_line = changes.setting11_line ? changes.setting11_line : changes.first_node_line;

  bool any_node = false;
  for (const GivenNode& n : changes.nodes) any_node = any_node || n.Any();
  // The table is looked at only when a node is given or setting 11 changed.
  if (!any_node && !folder_changed) return plan;
  GameFile table;
  // With no node given, an unmapped drive for a changed folder is only a note.
  if (!CheckTableFolder(files, plan, folder_line, any_node, table)) return plan;
  // A folder without a table gets one, as the setup screen's question would make it.
  std::string bytes = table.state == FileState::kPresent ? table.bytes : nodes::DefaultTableBytes();
  std::vector<NodeProblem> node_problems;
  for (int n = 1; n <= nodes::kNodeCount; ++n) {
    const GivenNode& given = changes.nodes[static_cast<std::size_t>(n - 1)];
    if (!given.Any()) continue;
    // A node past the end of a short table: the records between are written as the editor
    // shows them (a cut record's bytes, then blanks), as the editor writes such a node.
    const std::size_t whole = bytes.size() / kRecord;
    // Example: a table of 2 whole records plus 10 bytes, and node 5 is given. Record 3 becomes
    // those 10 bytes padded with blanks, record 4 is all blanks, and node 5's base is blanks. For
    // node 3, the loop does not run and the padded tail is its base.
    if (static_cast<std::size_t>(n) > whole) {
      std::string tail = bytes.substr(whole * kRecord);
      bytes.resize(whole * kRecord);
      for (std::size_t k = whole + 1; k < static_cast<std::size_t>(n); ++k) {
        std::string record = k == whole + 1 ? tail : std::string();
        record.resize(kRecord, ' ');
        bytes += record;
        tail.clear();
      }
      std::string base = tail;
      base.resize(kRecord, ' ');
      bytes += base;
    }
    const std::size_t at = static_cast<std::size_t>(n - 1) * kRecord;
    bytes.replace(at, kRecord, ApplyNode(n, bytes.substr(at, kRecord), given, true, node_problems));
  }
  AddNodeProblems(plan, node_problems);
  // A table that is already there is written only if the changes altered its bytes.
  if (table.state != FileState::kPresent || bytes != table.bytes) plan.table_bytes = bytes;
  if (table.state == FileState::kMissing)
    plan.notes.push_back(TableName(plan.table_folder) + ": there was none, so it is made with 250 default nodes");
  return plan;
}

bool WritePlan(services::FileServices& files, const GamePlan& plan, std::vector<std::string>& done,
               std::string& failure) {
  // The table is written before the configuration; done gets one line per file. On a failure,
  // failure is set and false is returned, and a table already written stays written.
  if (plan.table_bytes) {
    const std::string name = TableName(plan.table_folder);
    const GameFile now = ReadGameFile(files, name, kTableLimit);
    // Bytes equal to the file's current ones are reported as unchanged and not written.
    if (now.state == FileState::kPresent && now.bytes == *plan.table_bytes) {
      done.push_back("unchanged: " + name);
    } else if (nodes::WriteNodeTable(files, plan.table_folder, *plan.table_bytes)) {
      done.push_back("written: " + name);
    } else {
      failure = "node table not written: " + services::LastFailureText(files);
      return false;
    }
  }
  if (plan.config_bytes) {
    const std::string name = config::ConfigFileName();
    const GameFile now = ReadGameFile(files, name, kConfigLimit);
    if (now.state == FileState::kPresent && now.bytes == *plan.config_bytes) {
      done.push_back("unchanged: " + name);
      // Returning here is safe to do only because the configuration is the last file.
      return true;
    }
    // As the setup screen saves: an old file must open for writing, so that a rename from
    // a writable folder never replaces a file this user may not write.
    if (now.state != FileState::kMissing) {
      services::FileHandle handle = -1;
      services::OpenFile(files, name, handle);
      if (services::LastFailed(files)) {
        failure = "configuration not written: " + services::LastFailureText(files);
        return false;
      }
      services::CloseFile(files, handle);
    }
    services::ReplaceFile(files, name, *plan.config_bytes);
    if (services::LastFailed(files)) {
      failure = "configuration not written: " + services::LastFailureText(files);
      return false;
    }
    done.push_back("written: " + name);
  }
  return true;
}

}  // namespace script
