/*
 * Holds the fixed tables behind the fourteen settings and the functions that apply them when a
 * field is left. RuleOf, BoardTypes and DropFiles give the tables by 1-based number.
 * ApplyBoardNumber reads setting 5 with ReadNumber and copies a board row into settings 5, 6 and
 * 10. ApplyDropFileNumber maps setting 6's first digit to a drop file, ApplySetting8Default fills
 * setting 8 from setting 7, and NodeTableFolderOf brings setting 11 to its stored form. Nothing
 * here keeps state between calls.
 */
#include "config/rules.h"

#include <array>

#include "nodes/node_table.h"
#include "services/text_screen.h"

namespace config {
namespace {

// Settings 1 to 14: the setup screen's labels, and how each field is edited.
constexpr std::array<SettingRule, kSettingCount> kSettingRules = {{
    {"Board name", 40, false, false},
    {"Sysop name", 40, false, false},
    {"Local status line", 1, true, false},
    {"Activity log", 1, true, false},
    {"Board software", 20, false, false},
    {"Drop file", 12, true, false},
    {"Score bulletin", 40, true, false},
    {"Colour bulletin", 40, true, false},
    {"Welcome line", 50, false, false},
    {"Node ID name", 20, true, false},
    {"Node table folder", 40, true, false},
    {"Turns per day", 2, false, true},
    {"Minutes per visit", 2, false, true},
    {"Purge idle (days)", 2, false, true},
}};

// Row n-1 is board number n, and a board may appear twice with different drop files: 1 and 2 are
// both Wildcat.
constexpr std::array<BoardType, 18> kBoardTypes = {{
    {"Wildcat", "DOOR.SYS", "WCNODEID"},
    {"Wildcat", "CALLINFO.BBS", ""},
    {"PCBoard", "DOOR.SYS", "PCBNODE"},
    {"GAP", "DOOR.SYS", ""},
    {"Spitfire", "SFDOORS.DAT", ""},
    {"QuickBBS", "DORINFO1.DEF", ""},
    {"Remote Access", "DORINFO1.DEF", ""},
    {"RBBS", "DORINFO1.DEF", ""},
    {"T.A.G.", "DORINFO1.DEF", ""},
    {"WWIV", "CHAIN.TXT", ""},
    {"Telegard", "DOOR.SYS", ""},
    {"Synchronet", "DOOR.SYS", ""},
    {"TriBBS", "DOOR.SYS", ""},
    {"VBBS", "DOOR.SYS", ""},
    {"Ultra", "DOOR.SYS", ""},
    {"PowerBBS", "DOOR.SYS", ""},
    {"Powerboard", "DOOR.SYS", ""},
    {"Renegade", "DOOR.SYS", ""},
}};

// Entry n-1 is drop file n, so "4" gives DORINFO1.DEF.
constexpr std::array<std::string_view, 5> kDropFiles = {
    "DOOR.SYS", "CALLINFO.BBS", "SFDOORS.DAT", "DORINFO1.DEF", "CHAIN.TXT",
};

// Anything above this reads as this: every such number is out of both tables anyway.
constexpr long kNumberCap = 1000000;


}  // namespace

// Blanks before the number are skipped, "-" makes it negative, blanks between its digits
// are skipped, and it ends at any other character; no digit gives 0.
long ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // A lone "-" or a non-digit first gives 0: "-x" and "abc" both read as 0, while "  12" reads as
  // 12.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // Blanks inside the number are skipped, so "1 2" reads as 12.
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Clamping after every digit keeps value*10 far below the range of long: the largest
    // intermediate is about ten million.
    if (value > kNumberCap) value = kNumberCap;
  }
  return negative ? -value : value;
}

// The setting must be 1 to 14, as it indexes the table at setting-1.
const SettingRule& RuleOf(int setting) { return kSettingRules[static_cast<std::size_t>(setting - 1)]; }

std::span<const BoardType> BoardTypes() { return kBoardTypes; }

std::span<const std::string_view> DropFiles() { return kDropFiles; }

bool ApplyBoardNumber(DoorConfig& cfg) {
  long n = ReadNumber(services::TrimText(cfg[5]));
  // Numbers above 18 become 0, so one test rejects them along with 0 and negatives; "19" returns
  // false and leaves cfg as it was.
  if (n > static_cast<long>(kBoardTypes.size())) n = 0;
  if (n < 1) return false;
  const BoardType& row = kBoardTypes[static_cast<std::size_t>(n - 1)];
  cfg[5] = row.board;
  cfg[6] = row.drop;
  if (!row.node_id.empty()) cfg[10] = row.node_id;
  return true;
}

bool ApplyDropFileNumber(DoorConfig& cfg) {
  const char first = cfg[6].empty() ? '\0' : cfg[6][0];
  // Only the first character counts: "42" gives 4 and so DORINFO1.DEF, while "0" or "7x" gives
  // false.
  int n = first >= '0' && first <= '9' ? first - '0' : 0;
  if (n > static_cast<int>(kDropFiles.size())) n = 0;
  if (n < 1) return false;
  cfg[6] = kDropFiles[static_cast<std::size_t>(n - 1)];
  return true;
}

void ApplySetting8Default(DoorConfig& cfg) {
  const std::size_t dot = cfg[7].find('.');
  // Setting 8 is filled only when it is blank after trimming and setting 7 has a dot: "SCORES.TXT"
  // gives "SCORES.".
  if (dot == std::string::npos || !services::TrimText(cfg[8]).empty()) return;
  cfg[8] = cfg[7].substr(0, dot + 1);
}

std::string NodeTableFolderOf(std::string_view setting11) {
  std::string folder = services::TrimText(setting11);
  // Everything from the node file's name on is dropped, so a full path to the file gives its
  // folder.
  const std::size_t named = folder.find(nodes::kNodeFileName);
  if (named != std::string::npos) folder.resize(named);
  // The trailing backslash lets callers append the file name directly, while an empty folder stays
  // empty.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace config
