// The names of a save's temporary files (temp_name.h).
#include "platform/files/temp_name.h"

#include "platform/files/file_system.h"

namespace platform {
namespace {

constexpr std::string_view kMark = ".brimvale-";
constexpr std::string_view kEnd = ".tmp";
constexpr std::size_t kTagLength = 8;
constexpr std::string_view kTagCharacters = "0123456789abcdefghijklmnopqrstuvwxyz";

}  // namespace

namespace internal {

// Writes the seed in base 36, lowest digit first, into exactly eight characters, so only its low
// part matters: seed 37 gives tag "11000000".
std::string TempNameFor(std::string_view leaf, std::uint64_t seed) {
  std::string name = ".";
  name += leaf;
  name += kMark;
  for (std::size_t i = 0; i < kTagLength; ++i, seed /= kTagCharacters.size())
    name += kTagCharacters[seed % kTagCharacters.size()];
  name += kEnd;
  return name;
}

}  // namespace internal

bool IsTempNameFor(std::string_view name, std::string_view leaf) {
  // start is where the tag begins. For leaf "RIDDLE.CHP", start is 1 + 10 + 10 = 21, and a match
  // must be 21 + 8 + 4 = 33 characters long.
  const std::size_t start = 1 + leaf.size() + kMark.size();
  if (name.size() != start + kTagLength + kEnd.size() || name[0] != '.' || name.substr(1, leaf.size()) != leaf ||
      name.substr(1 + leaf.size(), kMark.size()) != kMark || name.substr(start + kTagLength) != kEnd)
    return false;
  // Only lowercase letters and digits count as tag characters, so an uppercase tag is refused.
  for (char c : name.substr(start, kTagLength))
    if (kTagCharacters.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace platform
