#include "services/drive_map.h"

namespace services {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::string> FolderOfDrive(std::string_view map, char letter) {
  if (!IsLetter(letter)) return std::nullopt;
  while (!map.empty()) {
    std::size_t end = map.find(';');
    std::string_view entry = map.substr(0, end);
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    if (entry.size() >= 3 && IsLetter(entry[0]) && entry[1] == '=' && Upper(entry[0]) == Upper(letter))
      return std::string(entry.substr(2));
  }
  return std::nullopt;
}

}  // namespace services
