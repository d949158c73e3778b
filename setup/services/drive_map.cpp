#include "services/drive_map.h"

namespace services {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<std::string> FolderOfEntry(std::string_view entry, char letter) {
  if (entry.size() >= 3 && IsLetter(entry[0]) && entry[1] == '=' && Upper(entry[0]) == Upper(letter))
    return std::string(entry.substr(2));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FolderOfDrive(std::string_view map, char letter) {
  if (!IsLetter(letter)) return std::nullopt;
  while (!map.empty()) {
    std::size_t end = map.find(';');
    std::string_view entry = map.substr(0, end);
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    if (std::optional<std::string> folder = FolderOfEntry(entry, letter)) return folder;
  }
  return std::nullopt;
}

std::optional<std::string> FolderOfDriveInLines(std::string_view text, char letter) {
  if (!IsLetter(letter)) return std::nullopt;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blanks before the entry and after the folder are layout, not part of it.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (std::optional<std::string> folder = FolderOfEntry(line, letter)) return folder;
  }
  return std::nullopt;
}

}  // namespace services
