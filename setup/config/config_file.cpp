#include "config/config_file.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "services/fatal_stop.h"
#include "services/game_name.h"

namespace config {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsLogWord(std::string_view text) {
  const std::string up = Upper(text);
  return up == "LOG" || up == "NOLOG";
}

namespace {

constexpr int kSettings = 14;
// ReadLine's number for a line that did not fit the scratch.
constexpr int kLineTooLong = 83;

// Throws away what is left of a line that did not fit the scratch, so that the next read
// starts on the next line and every setting stays on its own line.
void SkipRestOfLine(services::FileServices& files, services::FileHandle handle, int& budget) {
  while (services::LastErrorNumber(files) == kLineTooLong && budget > 0) {
    --budget;
    std::string scratch(kLineScratch, ' ');
    services::ReadLine(files, handle, scratch);
  }
}

void UpgradeOldLayout(DoorConfig& cfg) {
  if (!IsLogWord(cfg[7])) return;
  const DoorConfig old = cfg;
  for (int n = 1; n <= kSettings; ++n) {
    const int from = kOldLineOf[n - 1];
    cfg[n] = from == 0 ? std::string() : old[from];
  }
}

}  // namespace

std::string ConfigFileName() { return std::string(services::kGameBaseName) + ".CFG"; }

ConfigOnDisk ReadConfigOnDisk(services::FileServices& files) {
  ConfigOnDisk on_disk;
  const std::string name = ConfigFileName();
  if (!services::FileExists(files, name)) return on_disk;
  services::FileHandle handle = -1;
  services::OpenFileReadOnly(files, name, handle);
  if (services::LastFailed(files)) {
    on_disk.present = true;  // there, but unreadable: it stays as unreadable as it was
    return on_disk;
  }
  on_disk.present = true;
  on_disk.size = services::FileLength(files, handle);
  on_disk.bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(on_disk.size, kConfigCompareLimit)), '\0');
  if (!on_disk.bytes.empty()) services::ReadBytes(files, handle, on_disk.bytes);
  on_disk.readable = !services::LastFailed(files);
  services::CloseFile(files, handle);
  return on_disk;
}

bool LoadConfig(services::FileServices& files, DoorConfig& cfg) {
  std::string problem;
  return LoadConfig(files, cfg, problem);
}

bool LoadConfig(services::FileServices& files, DoorConfig& cfg, std::string& problem) {
  problem.clear();
  const std::string name = ConfigFileName();
  if (!services::FileExists(files, name)) return false;
  // Read only: a file without write permission still shows its settings.
  services::FileHandle handle = -1;
  services::OpenFileReadOnly(files, name, handle);
  if (services::LastFailed(files)) problem = services::LastFailureReason(files);
  int budget = kReadBudget;
  for (int n = 1; n <= kSettings; ++n) {
    if (handle == -1 || budget == 0) {
      cfg[n].clear();
      continue;
    }
    --budget;
    std::string scratch(kLineScratch, ' ');
    cfg[n] = services::ReadLine(files, handle, scratch);
    SkipRestOfLine(files, handle, budget);
  }
  if (handle != -1) services::CloseFile(files, handle);
  UpgradeOldLayout(cfg);
  cfg[4] = Upper(cfg[4]) == "LOG" ? "Y" : "N";
  return true;
}

std::string StoredForm(std::string_view setting) {
  std::string text(setting);
  for (;;) {
    text = services::TrimText(text);
    if (text.empty() || text.back() != '\x1A') return text;
    while (!text.empty() && text.back() == '\x1A') text.pop_back();
  }
}

bool SavesAsOlderLayout(const DoorConfig& cfg) { return IsLogWord(StoredForm(cfg[7])); }

std::string ConfigFileBytes(const DoorConfig& cfg) {
  std::string content;
  for (int n = 1; n <= kSettings; ++n) {
    content += cfg[n];
    content += "\r\n";
  }
  return content;
}

bool WriteConfigFile(services::FileServices& files, DoorConfig& cfg) {
  for (int n = 1; n <= kSettings; ++n) cfg[n] = StoredForm(cfg[n]);
  cfg[4] = cfg[4] == "Y" ? "LOG" : "NOLOG";
  const std::string content = ConfigFileBytes(cfg);
  const std::string name = ConfigFileName();
  // The old file must open for writing, as it would have to be rewritten in place. A rename
  // from a writable folder would otherwise replace a file this user may not even read
  // (which therefore loaded as empty settings) with those empty settings.
  if (services::FileExists(files, name)) {
    services::FileHandle handle = -1;
    services::OpenFile(files, name, handle);
    if (services::LastFailed(files)) return false;
    services::CloseFile(files, handle);
  }
  // Written beside the old file and renamed over it (or, in a folder that refuses new
  // files, rewritten in place): a failed save leaves the old file.
  services::ReplaceFile(files, name, content);
  return !services::LastFailed(files);
}

services::MaybeStop SaveConfig(services::Services& sv, DoorConfig& cfg) {
  if (!WriteConfigFile(sv.files, cfg)) return services::FatalStop(sv.screen, sv.files, 0, "configuration not saved");
  return {};
}

}  // namespace config
