#include "script/check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "config/rules.h"
#include "nodes/node_table.h"
#include "platform/files/file_system.h"
#include "script/game_files.h"
#include "script/nodes.h"
#include "script/settings.h"
#include "script/value_text.h"
#include "services/drive_map.h"
#include "services/screen_lib.h"

namespace script {
namespace {

constexpr int kRecord = nodes::kNodeRecordLength;
using config::kLineScratch;
using config::kOldLineOf;

struct Findings {
  std::vector<Finding> list;
  void Ok(std::string text) { list.push_back({Level::kOk, std::move(text)}); }
  void Warn(std::string text) { list.push_back({Level::kWarning, std::move(text)}); }
  void Error(std::string text) { list.push_back({Level::kError, std::move(text)}); }
};

void CheckScreenLibrary(services::FileServices& files, Findings& out) {
  const std::string name = services::LibraryInFolder("");
  std::string found = services::FindFile(files, name);
  std::string which = "the game folder's own";
  if (found.empty()) {
    const std::string data = services::ScreenDataFolder();
    if (!data.empty()) found = services::FindFile(files, services::LibraryInFolder(data));
    which = "the installed one";
    if (found.empty()) {
      out.Error("screen library: " + name + " is neither in the game folder nor in " +
                (data.empty() ? std::string("an installed data folder") : data) +
                ": the setup screen cannot start");
      return;
    }
  }
  services::FileHandle handle = -1;
  services::OpenFileReadOnly(files, found, handle);
  if (services::LastFailed(files)) {
    out.Error("screen library: " + found + " cannot be read: " + services::LastFailureReason(files));
    return;
  }
  services::CloseFile(files, handle);
  out.Ok("screen library: " + found + " (" + which + ")");
}

// The file's lines as the line reader ends them, each with its end ("" for none).
struct RawLine {
  std::string text;
  std::string end;
};
std::vector<RawLine> RawLines(std::string_view bytes) {
  std::vector<RawLine> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(bytes.substr(at)), ""});
      break;
    }
    const std::size_t length = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
    lines.push_back({std::string(bytes.substr(at, end - at)), std::string(bytes.substr(end, length))});
    at = end + length;
  }
  return lines;
}

std::string EndName(const std::string& end) {
  if (end.empty()) return "no line end";
  return end == "\n" ? "LF alone" : end == "\r" ? "CR alone" : "CR LF";
}

// "lines 1-14" for the numbers given, in runs.
std::string LinesText(const std::vector<int>& numbers) {
  std::string out = numbers.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (i) out += ", ";
    out += NodeRange(numbers[i], numbers[j]);
    i = j + 1;
  }
  return out;
}

// The configuration's findings; its setting 11 for the node table, when it can be read.
std::optional<std::string> CheckConfig(services::FileServices& files, Findings& out) {
  const std::string name = config::ConfigFileName();
  const GameFile file = ReadGameFile(files, name, kConfigLimit);
  switch (file.state) {
    case FileState::kMissing:
      out.Error(name + ": not found: the game has no configuration (bh_setup or bh_setup --import makes one)");
      return std::nullopt;
    case FileState::kUnreachable:
    case FileState::kUnreadable:
      out.Error(name + ": cannot be read: " + file.reason);
      return std::nullopt;
    case FileState::kTooLarge:
      out.Error(name + ": " + file.reason + ", more than a configuration holds (" + std::to_string(kConfigLimit) + ")");
      return std::nullopt;
    case FileState::kPresent:
      break;
  }
  const std::size_t before = out.list.size();
  const std::vector<RawLine> lines = RawLines(file.bytes);
  const LoadedSettings loaded = SettingsOfBytes(file.bytes);
  if (lines.size() < static_cast<std::size_t>(config::kSettingCount))
    out.Error(name + ": " + std::to_string(lines.size()) + " lines: settings " + std::to_string(lines.size() + 1) +
              " to 14 are missing (the game reads 14 lines)");
  if (lines.size() > static_cast<std::size_t>(config::kSettingCount))
    out.Warn(name + ": " + std::to_string(lines.size()) + " lines: the lines after the 14th are not settings");
  std::map<std::string, std::vector<int>> odd_ends;
  for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(config::kSettingCount); ++i) {
    if (lines[i].end != "\r\n") odd_ends[EndName(lines[i].end)].push_back(static_cast<int>(i) + 1);
    if (lines[i].text.size() >= kLineScratch)
      out.Error(name + " line " + std::to_string(i + 1) + ": " + std::to_string(lines[i].text.size()) +
                " bytes: the setup screen reads only its first 80");
  }
  for (const auto& [end, numbers] : odd_ends)
    out.Warn(name + " " + LinesText(numbers) + ": " + end + " (the setup screen writes CR LF)");
  if (loaded.older_layout)
    out.Warn(name + ": the older layout (its line 7 is LOG or NOLOG): the setup screen reads it and saves it in the "
                    "current order");
  const auto line_of = [&](int n) { return loaded.older_layout ? kOldLineOf[n - 1] : n; };
  const int log_line = line_of(4);
  if (log_line >= 1 && static_cast<std::size_t>(log_line) <= lines.size()) {
    const std::string& text = lines[static_cast<std::size_t>(log_line - 1)].text;
    if (text != "LOG" && text != "NOLOG")
      out.Warn(name + " line " + std::to_string(log_line) + ": setting 4 (Activity log) " + Quoted(text) +
               ": the setup screen reads it as " + loaded.values[4] + " and stores " +
               (loaded.values[4] == "Y" ? "LOG" : "NOLOG"));
  }
  for (int n = 1; n <= config::kSettingCount; ++n) {
    if (n == 4) continue;
    const std::string broken = SettingRuleBroken(n, loaded.values[n]);
    if (broken.empty()) continue;
    const int line = line_of(n);
    out.Error(name + (line ? " line " + std::to_string(line) : std::string()) + ": " + SettingLabel(n) + " " +
              Quoted(loaded.values[n]) + ": " + broken);
  }
  bool known_drop = false;
  for (std::string_view drop : config::DropFiles()) known_drop = known_drop || drop == loaded.values[6];
  if (!known_drop)
    out.Warn(name + " line " + std::to_string(line_of(6)) + ": " + SettingLabel(6) + " " + Quoted(loaded.values[6]) +
             ": none of the drop files DOOR.SYS, CALLINFO.BBS, SFDOORS.DAT, DORINFO1.DEF, CHAIN.TXT");
  if (out.list.size() == before) out.Ok(name + ": 14 settings, each within its rules");
  return loaded.values[11];
}

// Where a node's drop-file folder is on this machine: "" when it is, else why not; `looked`
// comes out false when it names a drive the drive map does not give.
std::string FolderProblem(services::FileServices& files, const std::string& folder, bool& looked) {
  looked = true;
  if (folder.size() >= 2 && folder[1] == ':' && services::kDrivesAreMapped) {
    if (platform::Failed(services::DriveFolder(folder[0]).failure)) {
      looked = false;
      return "";
    }
  }
  const std::string probe = folder + (folder.back() == '\\' || folder.back() == '/' ? "*" : "\\*");
  if (services::FileExists(files, probe)) return "";
  const int error = services::LastErrorNumber(files);
  if (error == 0 || error == 53) return "";
  return services::LastFailureReason(files);
}

void CheckNodes(services::FileServices& files, std::string_view table, Findings& out) {
  const int records = static_cast<int>(std::min<std::size_t>(table.size() / kRecord, nodes::kNodeCount));
  std::vector<NodeProblem> formed;
  std::vector<NodeProblem> missing;
  std::map<char, std::vector<int>> unmapped;
  int present = 0;
  for (int n = 1; n <= records; ++n) {
    const std::string_view record = table.substr(static_cast<std::size_t>(n - 1) * kRecord, kRecord);
    const NodeColumns columns = ColumnsOf(record);
    bool well_formed = true;
    for (int c = 0; c < kColumns; ++c) {
      std::string error;
      const std::string typed = TypedColumn(c, columns[static_cast<std::size_t>(c)], error);
      if (error.empty() && typed == columns[static_cast<std::size_t>(c)]) continue;
      well_formed = false;
      formed.push_back({n, 0, std::string(ColumnKey(c)) + " " + Quoted(columns[static_cast<std::size_t>(c)]) + ": " +
                                  (error.empty() ? "stored by the node editor as " + Quoted(typed) : error)});
    }
    const std::string folder = services::TrimText(columns[2]);
    if (!well_formed || folder.empty()) continue;
    bool looked = true;
    const std::string why = FolderProblem(files, folder, looked);
    if (!looked) {
      unmapped[static_cast<char>(folder[0] >= 'a' ? folder[0] - 32 : folder[0])].push_back(n);
    } else if (why.empty()) {
      ++present;
    } else {
      missing.push_back({n, 0, "drop-file folder " + folder + " not found: " + why});
    }
  }
  for (const MergedProblem& p : MergeNodeProblems(formed)) out.Error(p.text);
  for (const MergedProblem& p : MergeNodeProblems(missing)) out.Error(p.text);
  for (const auto& [letter, numbers] : unmapped) {
    std::string which = LinesText(numbers);
    which.replace(0, which.find(' '), numbers.size() == 1 ? "node" : "nodes");
    out.Warn(which + ": drop-file folders on drive " + std::string(1, letter) + ": not looked at: the drive is not mapped; " +
             services::kDriveMapHint);
  }
  if (formed.empty()) out.Ok("nodes: " + std::to_string(records) + " records as the node editor stores them");
  if (present > 0 && missing.empty())
    out.Ok("nodes: " + std::to_string(present) + " drop-file " + (present == 1 ? "folder" : "folders") + " present");
}

void CheckTable(services::FileServices& files, const std::string& setting11, Findings& out) {
  const std::string folder = config::NodeTableFolderOf(setting11);
  const std::string name = TableName(folder);
  const GameFile file = ReadGameFile(files, name, kTableLimit);
  switch (file.state) {
    case FileState::kUnreachable:
      out.Error("node table folder " + FolderText(folder) + ": cannot be reached: " + file.reason +
                (file.error == 77 ? std::string("; ") + services::kDriveMapHint : ""));
      return;
    case FileState::kMissing:
      out.Ok("node table folder " + FolderText(folder) + ": there");
      out.Error(name + ": not found (the setup screen makes it when you leave setting 11; so does --import)");
      return;
    case FileState::kUnreadable:
      out.Ok("node table folder " + FolderText(folder) + ": there");
      out.Error(name + ": cannot be read: " + file.reason);
      return;
    case FileState::kTooLarge:
      out.Error(name + ": " + file.reason + ", more than a node table holds");
      return;
    case FileState::kPresent:
      break;
  }
  out.Ok("node table folder " + FolderText(folder) + ": there");
  const std::size_t whole = file.bytes.size() / kRecord;
  const std::size_t cut = file.bytes.size() % kRecord;
  if (cut)
    out.Error(name + ": " + std::to_string(whole) + " whole records and " + std::to_string(cut) +
              " bytes of a cut one (records are " + std::to_string(kRecord) + " bytes)");
  if (whole < static_cast<std::size_t>(nodes::kNodeCount))
    out.Error(name + ": " + std::to_string(whole) + " records: the game reads " + std::to_string(nodes::kNodeCount));
  if (whole > static_cast<std::size_t>(nodes::kNodeCount))
    out.Warn(name + ": " + std::to_string(whole) + " records: the game reads the first " +
             std::to_string(nodes::kNodeCount));
  if (!cut && whole == static_cast<std::size_t>(nodes::kNodeCount))
    out.Ok(name + ": " + std::to_string(nodes::kNodeCount) + " records of " + std::to_string(kRecord) + " bytes");
  CheckNodes(files, file.bytes, out);
}

}  // namespace

std::vector<Finding> CheckGame(services::FileServices& files) {
  Findings out;
  CheckScreenLibrary(files, out);
  if (const auto setting11 = CheckConfig(files, out)) CheckTable(files, *setting11, out);
  return out.list;
}

std::string FindingLine(const Finding& finding) {
  const char* level = finding.level == Level::kOk ? "ok" : finding.level == Level::kWarning ? "warning" : "error";
  return std::string(level) + ": " + finding.text;
}

std::string SummaryLine(const std::vector<Finding>& findings) {
  int errors = 0, warnings = 0;
  for (const Finding& f : findings) {
    errors += f.level == Level::kError;
    warnings += f.level == Level::kWarning;
  }
  return "summary: errors=" + std::to_string(errors) + " warnings=" + std::to_string(warnings);
}

}  // namespace script
