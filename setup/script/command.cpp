#include "script/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "common/standard_streams.h"
#include "common/visible_text.h"
#include "config/rules.h"
#include "platform/files/file_system.h"
#include "script/check.h"
#include "script/export.h"
#include "script/game_plan.h"
#include "script/game_text.h"
#include "script/ini_file.h"
#include "services/game_lock.h"

namespace script {
namespace {

// An export is some 15 KiB; anything this large is no export.
constexpr std::size_t kImportLimit = 4 * 1024 * 1024;

void Say(const std::string& line) { common::WriteErrorLine(common::VisibleText(line)); }

int Usage() {
  std::fputs(ScriptUsage().c_str(), stderr);
  return kUsage;
}

bool PrintOut(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}

// Writes `text` as the file `path`, whole or not at all: a temporary file beside it, flushed
// and renamed over it (an existing file keeps its permission bits).
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& failure) {
  std::string temp;
  platform::OpenResult made = platform::CreateTempBeside(path, temp);
  if (platform::Failed(made.failure)) {
    failure = "cannot create a file beside " + path + ": " + platform::FailureText(made.failure);
    return false;
  }
  const platform::InfoResult old = platform::PathInfo(path);
  const std::uint32_t mode = platform::Failed(old.failure) ? platform::NewFilePermissions() : old.info.permissions;
  platform::SysFailure step = platform::WriteAll(made.file, text.data(), text.size()).failure;
  if (!platform::Failed(step)) step = platform::SetPermissions(made.file, mode);
  if (!platform::Failed(step)) step = platform::Sync(made.file);
  const platform::SysFailure closed = platform::Close(made.file);
  if (!platform::Failed(step)) step = closed;
  if (!platform::Failed(step)) step = platform::Rename(temp, path);
  if (platform::Failed(step)) {
    platform::Remove(temp);
    failure = path + ": " + platform::FailureText(step);
    return false;
  }
  std::string folder = path.substr(0, path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\"));
  const platform::FolderResult opened = platform::OpenFolderPath(folder.empty() ? (path[0] == '/' ? "/" : ".") : folder);
  if (!platform::Failed(opened.failure)) {
    platform::SyncOpenFolder(opened.folder);
    platform::CloseFolder(opened.folder);
  }
  return true;
}

int Export(int argc, char** argv, std::string_view version) {
  if (argc > 3) return Usage();
  services::FileServices files;
  const ExportOutcome outcome = ExportGame(files, version);
  if (!outcome.ok) {
    Say("bh_setup: nothing exported: " + outcome.failure);
    return kRefused;
  }
  for (const std::string& w : outcome.warnings) Say("bh_setup: warning: " + w);
  const std::string target = argc == 3 ? argv[2] : "-";
  if (target == "-") {
    if (!PrintOut(outcome.text)) {
      Say("bh_setup: the export could not be written to standard output");
      return kRefused;
    }
    return 0;
  }
  std::string failure;
  if (!WriteWholeFile(target, outcome.text, failure)) {
    Say("bh_setup: export not written: " + failure);
    return kRefused;
  }
  return 0;
}

// The import file's text, or why there is none.
bool ReadImportFile(const std::string& path, std::string& text, std::string& failure) {
  platform::SysFile file = platform::StandardFile(0);
  const bool standard_input = path == "-";
  if (!standard_input) {
    const platform::OpenResult opened = platform::OpenPath(path, platform::kOpenRead);
    if (platform::Failed(opened.failure)) {
      failure = path + ": " + platform::FailureText(opened.failure);
      return false;
    }
    file = opened.file;
    const platform::InfoResult info = platform::OpenFileInfo(file);
    std::string refusal;
    if (platform::Failed(info.failure))
      refusal = platform::FailureText(info.failure);
    else if (info.info.kind == platform::FileKind::kFolder)
      refusal = "a folder, not a file";
    else if (info.info.kind != platform::FileKind::kFile)
      refusal = "not a file (a FIFO, a device or a socket)";
    else if (info.info.size > kImportLimit)
      refusal = std::to_string(info.info.size) + " bytes, more than an export can be (" +
                std::to_string(kImportLimit) + ")";
    if (!refusal.empty()) {
      platform::Close(file);
      failure = path + ": " + refusal;
      return false;
    }
  }
  text.assign(kImportLimit + 1, '\0');
  const platform::CountResult got = platform::ReadAll(file, text.data(), text.size());
  if (!standard_input) platform::Close(file);
  if (platform::Failed(got.failure)) {
    failure = (standard_input ? std::string("standard input") : path) + ": " + platform::FailureText(got.failure);
    return false;
  }
  if (got.count > kImportLimit) {
    failure = (standard_input ? std::string("standard input") : path) + ": more than " +
              std::to_string(kImportLimit) + " bytes, more than an export can be";
    return false;
  }
  text.resize(got.count);
  return true;
}

// Takes the game folder for the run, as the setup screen does; false (told) when another
// bh_setup holds it.
bool TakeGame(services::GameLock& lock, const std::string& what) {
  services::LockGameFolder(lock);
  if (lock.state != services::LockState::kHeldByAnother) return true;
  Say("bh_setup: " + what + ": this game is being set up by " + lock.holder);
  return false;
}

int Carry(services::FileServices& files, const GamePlan& plan, const std::string& what) {
  if (!plan.config_bytes && !plan.table_bytes) {
    for (const std::string& note : plan.notes) Say("bh_setup: note: " + note);
    Say("bh_setup: " + what + ": nothing to write");
    return 0;
  }
  std::vector<std::string> done;
  std::string failure;
  const bool ok = WritePlan(files, plan, done, failure);
  std::string out;
  for (const std::string& line : done) out += common::VisibleText(line) + "\n";
  PrintOut(out);
  for (const std::string& note : plan.notes) Say("bh_setup: note: " + note);
  if (!ok) Say("bh_setup: " + failure);
  services::WriteFileWarnings(files);
  return ok ? 0 : kRefused;
}

int Import(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string path = argv[2];
  const std::string shown = path == "-" ? "(standard input)" : path;
  std::string text, failure;
  if (!ReadImportFile(path, text, failure)) {
    Say("bh_setup: nothing imported: " + failure);
    return kRefused;
  }
  const GameText game = ReadGameText(ParseIni(text));
  services::GameLock lock;
  if (!TakeGame(lock, "nothing imported")) return kGameBusy;
  services::FileServices files;
  GamePlan plan = PlanImport(files, game);
  if (!plan.problems.empty()) {
    std::stable_sort(plan.problems.begin(), plan.problems.end(),
                     [](const LineProblem& a, const LineProblem& b) { return a.line < b.line; });
    for (const LineProblem& p : plan.problems)
      Say(shown + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": " + p.text);
    Say("bh_setup: nothing imported: " + std::to_string(plan.problems.size()) +
        (plan.problems.size() == 1 ? " error" : " errors"));
    return kRefused;
  }
  return Carry(files, plan, "import");
}

// "node.1-32.folder": the nodes and the column, or false.
bool NodeKey(std::string_view key, int& first, int& last, int& column) {
  if (key.substr(0, 5) != "node.") return false;
  key.remove_prefix(5);
  const std::size_t dot = key.find('.');
  if (dot == std::string_view::npos) return false;
  column = ColumnOfKey(key.substr(dot + 1));
  const std::string_view range = key.substr(0, dot);
  const std::size_t dash = range.find('-');
  auto number = [](std::string_view s) {
    if (s.empty() || s.size() > 3) return -1;
    int v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  first = number(range.substr(0, dash));
  last = dash == std::string_view::npos ? first : number(range.substr(dash + 1));
  return column >= 0 && first >= 1 && last >= first && last <= nodes::kNodeCount;
}

int Set(int argc, char** argv) {
  std::vector<std::string> changes;
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--set") != 0 || i + 1 >= argc) return Usage();
    changes.emplace_back(argv[i + 1]);
  }
  GameText game;
  std::map<std::string, int> seen;
  auto problem = [&](int index, std::string text) { game.problems.push_back({index, std::move(text)}); };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const std::string& change = changes[i];
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      problem(index, "not KEY=VALUE");
      continue;
    }
    const std::string key = Lower(Trimmed(std::string_view(change).substr(0, equals)));
    const std::vector<ValuePart> value = {{Trimmed(std::string_view(change).substr(equals + 1)), index}};
    int first = 0, last = 0, column = -1;
    if (key.rfind("node.", 0) == 0) {
      if (!NodeKey(key, first, last, column)) {
        problem(index, "a node is node.N.COLUMN or node.A-B.COLUMN, with nodes 1 to 250 and the columns port, irq, folder");
        continue;
      }
      for (int n = first; n <= last; ++n) {
        const std::string id = std::to_string(n) + "." + std::string(ColumnKey(column));
        if (!seen.emplace(id, index).second) {
          problem(index, "node " + std::to_string(n) + "'s " + std::string(ColumnKey(column)) + " is given twice");
          break;
        }
        const DecodedValue v = DecodeValue(value, n);
        if (!v.error.empty()) {
          problem(index, v.error);
          break;
        }
        game.nodes[static_cast<std::size_t>(n - 1)].columns[static_cast<std::size_t>(column)] = GivenSetting{v.bytes, index};
        if (game.first_node_line == 0) game.first_node_line = index;
      }
      continue;
    }
    const int n = SettingOfKey(key);
    if (n == 0) {
      problem(index, "unknown setting \"" + key + "\" (settings are 1 to 14, by number or name: 5, board-software)");
      continue;
    }
    if (!seen.emplace(std::to_string(n), index).second) {
      problem(index, "setting " + std::to_string(n) + " is given twice");
      continue;
    }
    const DecodedValue v = DecodeValue(value, 0);
    if (!v.error.empty()) {
      problem(index, v.error);
      continue;
    }
    game.settings[static_cast<std::size_t>(n - 1)] = GivenSetting{v.bytes, index};
    game.has_settings = true;
    if (n == 11) game.setting11_line = index;
  }
  services::GameLock lock;
  if (!TakeGame(lock, "nothing changed")) return kGameBusy;
  services::FileServices files;
  const GamePlan plan = PlanChanges(files, game);
  if (!plan.problems.empty()) {
    for (const LineProblem& p : plan.problems)
      Say("bh_setup: " + (p.line ? "--set " + changes[static_cast<std::size_t>(p.line - 1)] + ": " : std::string()) +
          p.text);
    Say("bh_setup: nothing changed: " + std::to_string(plan.problems.size()) +
        (plan.problems.size() == 1 ? " error" : " errors"));
    return kRefused;
  }
  return Carry(files, plan, "--set");
}

int Check(int argc) {
  if (argc != 2) return Usage();
  services::FileServices files;
  const std::vector<Finding> findings = CheckGame(files);
  std::string out;
  bool wrong = false;
  for (const Finding& f : findings) {
    out += common::VisibleText(FindingLine(f)) + "\n";
    wrong = wrong || f.level == Level::kError;
  }
  out += SummaryLine(findings) + "\n";
  if (!PrintOut(out)) return kRefused;
  return wrong ? kRefused : 0;
}

}  // namespace

bool IsScriptCommand(int argc, char** argv) {
  if (argc < 2) return false;
  for (const char* command : {"--export", "--import", "--set", "--check"})
    if (std::strcmp(argv[1], command) == 0) return true;
  return false;
}

int RunScriptCommand(int argc, char** argv, std::string_view version) {
  const std::string command = argv[1];
  if (command == "--export") return Export(argc, argv, version);
  if (command == "--import") return Import(argc, argv);
  if (command == "--set") return Set(argc, argv);
  return Check(argc);
}

std::string ScriptUsage() {
  return "Usage: bh_setup --export [FILE] | --import FILE | --set KEY=VALUE [--set KEY=VALUE]... | --check\n";
}

std::string ScriptHelp() {
  return "Without a screen, in the game's folder (bh_setup(1) has the file format):\n"
         "  bh_setup --export [FILE]       the settings and node table as text (- or no FILE:\n"
         "                                 standard output)\n"
         "  bh_setup --import FILE         write BRIMVALE.CFG and DOORINFO.DAT from such a file\n"
         "                                 (- for standard input), through the screen's rules\n"
         "  bh_setup --set KEY=VALUE...    change single settings (5=PCBoard, board-software=3)\n"
         "                                 or nodes (node.1-32.folder=C:\\PCB\\NODE{n}\\); repeat --set\n"
         "  bh_setup --check               one line per finding, then a summary\n"
         "Their exit status: 0 done (--check: all is well); 1 errors, listed on standard error,\n"
         "nothing written (--check: something is wrong); 2 wrong usage; 75 another bh_setup\n"
         "is setting up the game (--import, --set).\n";
}

}  // namespace script
