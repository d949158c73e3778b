/*
 * Runs one trophix pass in the current folder: the banner goes out first (after a screen clear on
 * a terminal), then the folder is opened once and locked, waiting up to kFolderWaitMilliseconds
 * for another run. Under that lock RunInFolder reads the folder once with ScanFolder and applies
 * its checks in a fixed order, each with its own exit status. Only then does it call
 * UpdateChampionFile, and PutFailure explains a failed step and the undo state. Every path returns
 * through Finish, which restores the colours, flushes the shared Output and keeps lost output from
 * passing as success.
 */
#include "driver.h"

#include <array>
#include <cstring>

#include "champion_file.h"
#include "platform/files/file_system.h"

namespace updater {

namespace {

// FindGame folds only the searched name to upper case, so every file_name here must stay upper
// case or its row can never match; the layout in the row is what UpdateChampionFile rewrites the
// record with.
constexpr std::array<GameTableEntry, 19> kGameTable{{
    {"MIDSTRID.CHP", "Mid-Stride", ChampionLayout::kScaled90},
    {"DUO-DECK.CHP", "Duo-Deck Poker", ChampionLayout::kScaled90},
    {"PALEHARB.CHP", "The Pale Harbor Card Game", ChampionLayout::kScaled90},
    {"NOGGINS.CHP", "Nimble Noggins", ChampionLayout::kScaled90},
    {"VERSRAIN.CHP", "Verse Rain", ChampionLayout::kScaled90},
    {"RIDDLE.CHP", "The Riddle Foundry", ChampionLayout::kScaled90},
    {"CRATEPKR.CHP", "Crate Poker", ChampionLayout::kScaled90},
    {"SOLGROVE.CHP", "Sol-Grove", ChampionLayout::kScaled1382},
    {"REEFSOL.CHP", "Reef Solitaire", ChampionLayout::kScaled1382},
    {"CRWNFALL.CHP", "Crown Fall", ChampionLayout::kScaled90},
    {"SNARLER.CHP", "Snarler", ChampionLayout::kWhole82},
    {"DOUBLESG.CHP", "Double SolGrove", ChampionLayout::kScaled92},
    {"SWAPPOKE.CHP", "Four Card Swap Poker", ChampionLayout::kScaled90},
    {"KETCH.CHP", "Ketch", ChampionLayout::kScaled1370},
    {"BRIMVALE.CHP", "Brimvale Hoard", ChampionLayout::kScaled1382},
    {"ATOPTRIM.CHP", "Atop The Rim", ChampionLayout::kScaled1382},
    {"STRETCHF.CHP", "Stretch Fortune", ChampionLayout::kScaled1382},
    {"PAIRFIND.CHP", "Pair-Find", ChampionLayout::kScaled1382},
    {"JESTREVL.CHP", "Jester's Revels", ChampionLayout::kWhole1374},
}};

constexpr std::string_view kDoubleRule =
    "============================================================================";
constexpr std::string_view kSingleRule =
    "----------------------------------------------------------------------------";
// Keeps the two rules the same width if either is edited.
static_assert(kDoubleRule.size() == 76 && kSingleRule.size() == 76);

// The array size must equal the number of lines: too many fails to compile, while too few leaves
// empty views that BannerSize and JoinBanner turn into extra blank lines.
constexpr std::array<std::string_view, 16> kBanner{{
    "  Orvex Champion File (.CHP) update utility",
    kDoubleRule,
    " This program works with the following versions of Orvex Software Door Games ",
    kSingleRule,
    "  Mid-Stride      v4.0x   Duo-Deck Poker  v4.0x   The Pale Harbor    v4.0x",
    "  Nimble Noggins  v4.0x   Verse Rain      v4.0x   The Riddle Foundry v4.0x",
    "  Crate Poker     v4.0x   Sol-Grove       v5.0x   Reef Solitaire     v4.0x",
    "  Crown Fall      v2.0x   Snarler         v2.0x   Double SolGrove    v2.0x",
    "  Four Card Swap  v2.0x   Ketch           v1.0x   Brimvale Hoard     v1.3x",
    "  Atop The Rim    v1.3x   Stretch Fortune v1.3x   Pair-Find          v1.1x",
    "  Jester's Revels v1.1x",
    kSingleRule,
    "Usage Syntax: TROPHIX Monthly Champ Name, Score, All Time Champ Name, Score",
    "",
    "        Which means 'Name, Score, Name, Score' separated by commas.",
    kDoubleRule,
}};

// The banner with its line ends, joined at compile time: the program's own printable text,
// written as it is in one piece (PutLine would look at every byte of it).
constexpr std::size_t BannerSize() {
  // Each line counts two more bytes for its CR LF, so a 76-character rule adds 78.
  std::size_t size = 0;
  for (std::string_view line : kBanner) size += line.size() + 2;
  return size;
}

// Fills the array exactly, ending with `at` equal to its size; no NUL is added, so the text is
// always written with its explicit size.
constexpr std::array<char, BannerSize()> JoinBanner() {
  std::array<char, BannerSize()> text{};
  std::size_t at = 0;
  for (std::string_view line : kBanner) {
    for (char c : line) text[at++] = c;
    text[at++] = '\r';
    text[at++] = '\n';
  }
  return text;
}

// Built during compilation, so the joined banner costs nothing at run time.
constexpr std::array<char, BannerSize()> kBannerText = JoinBanner();

// Light grey on black, clear, cursor home; and back to the terminal's own colours at the end.
constexpr std::string_view kClearScreen = "\x1b[0;37;40m\x1b[2J\x1b[H";
// Written only by Finish and only when `terminal`, matching the clear that set the colours.
constexpr std::string_view kResetColours = "\x1b[0m";

// ASCII only: bytes outside 'a' to 'z', including non-ASCII ones, stay as they are and compare
// byte for byte.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Example: "riddle.chp" against ".CHP" compares "chp" with ".CHP" folded and matches; a name
// shorter than the suffix never does.
bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         EqualIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
}

// memcmp compares unsigned bytes, and a shorter prefix sorts first: "AB" before "ABC", and "Z.CHP"
// before "a.CHP" (0x5A against 0x61), so the choice never depends on the listing order.
bool ByteLess(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int order = std::memcmp(a.data(), b.data(), n);
  return order < 0 || (order == 0 && a.size() < b.size());
}

// The system's words for a failure, in the bytes the rest of the output is in.
std::string ReasonOf(const platform::SysFailure& failure) {
  return platform::ConsoleText(platform::FailureText(failure));
}

// Lines go out in a set order: the failed step with the system's reason, the owner or group hint
// when the new file could not take the old owner, then the state the names were left in according
// to `undo`.
void PutFailure(Output& out, const UpdateResult& r, const std::string& champion,
                const std::string& backup) {
  std::string what;
  switch (r.failed) {
    case UpdateStep::kReadOld: what = "Cannot read " + champion; break;
    case UpdateStep::kCreateTemp: what = "Cannot create a new file beside " + champion; break;
    case UpdateStep::kWriteTemp: what = "Cannot write " + r.temp_name; break;
    case UpdateStep::kSetOwner:
      what = "Cannot give " + r.temp_name + " the owner and mode of " + champion;
      break;
    case UpdateStep::kMakeBackup: what = "Cannot make the backup " + backup; break;
    case UpdateStep::kReplace: what = "Cannot rename " + r.temp_name + " to " + champion; break;
    case UpdateStep::kSyncFolder: what = "Cannot flush the folder holding " + champion; break;
    case UpdateStep::kNone: break;
  }
  PutLine(out, what + ": " + ReasonOf(r.error));
  const platform::OwnerRefusal& refusal = r.owner_refusal;
  switch (refusal.why) {
    case platform::OwnerRefusal::Why::kOtherUser:
      PutLine(out, champion + " belongs to the user " + refusal.name + ", not to you, so the new file cannot get that owner.");
      // Avoids saying "as root or as root" when the owner is root itself.
      PutLine(out, refusal.name == "root" ? std::string("Run trophix as root.")
                                          : "Run trophix as " + refusal.name + " or as root.");
      break;
    case platform::OwnerRefusal::Why::kForeignGroup:
      PutLine(out, champion + " has the group " + refusal.name +
                       ", and you are not a member of it, so the new file cannot get that group.");
      PutLine(out, "Run trophix as root, or give " + champion + " one of your groups (chgrp) and try again.");
      break;
    case platform::OwnerRefusal::Why::kUnknown: break;
  }
  // Taken once before the switch; two of the four cases print it.
  const std::string undo_reason = ReasonOf(r.undo_error);
  switch (r.undo) {
    case UndoFailure::kNone:
      PutLine(out, champion + " is unchanged; no backup was made.");
      break;
    case UndoFailure::kTempLeft:
      PutLine(out, champion + " is unchanged; no backup was made.");
      PutLine(out, "Cannot remove " + r.temp_name + ": " + undo_reason);
      break;
    case UndoFailure::kBackupLeft:
      PutLine(out, champion + " is unchanged.");
      PutLine(out, "Cannot remove " + backup + ": " + undo_reason);
      break;
    case UndoFailure::kNewRecordKept:
      PutLine(out, "Cannot put " + backup + " back as " + champion + ": " + undo_reason);
      PutLine(out, champion + " holds the new record and " + backup + " the old file.");
      break;
  }
  PutLine(out, "Champion data NOT updated...");
}

// Returns `status` unchanged unless it was success and some output was lost: 0 becomes 2, while 65
// with lost output stays 65.
int Finish(Output& out, bool terminal, int status) {
  if (terminal) PutText(out, kResetColours);
  FlushOutput(out);
  return out.failed && status == kExitOk ? kExitOutputLost : status;
}

}  // namespace

std::span<const GameTableEntry> GameTable() { return kGameTable; }

// The length check comes first so the loop never indexes past a row's name; "riddle.chp" finds the
// row "RIDDLE.CHP".
const GameTableEntry* FindGame(std::string_view name) {
  for (const GameTableEntry& row : kGameTable) {
    if (row.file_name.size() != name.size()) continue;
    std::size_t i = 0;
    while (i < name.size() && Upper(name[i]) == row.file_name[i]) ++i;
    if (i == name.size()) return &row;
  }
  return nullptr;
}

// The first pass only sizes the reservation. Leading blanks and tabs are cut but trailing ones
// stay: {"trophix", "  Sam", "Spade,"} gives "Sam Spade,", and no arguments or only blanks give an
// empty tail.
std::string MakeCommandTail(int argc, const char* const* argv) {
  std::size_t size = 0;
  for (int i = 1; i < argc; ++i) size += std::string_view(argv[i]).size() + 1;
  std::string tail;
  tail.reserve(size);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const std::size_t start = tail.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : tail.substr(start);
}

// Each position is the index just past its comma: "A,1,B,2" gives p1 = 2, p2 = 4, p3 = 6 and a
// count of 3; a fourth comma is counted, which RunInFolder rejects.
ChampionArgs MakeChampionArgs(std::string_view tail, int* comma_count) {
  ChampionArgs args;
  args.tail = tail;
  int commas = 0;
  for (std::size_t i = 0; i < args.tail.size(); ++i) {
    if (args.tail[i] != ',') continue;
    ++commas;
    if (commas == 1) args.p1 = i + 1;
    if (commas == 2) args.p2 = i + 1;
    if (commas == 3) args.p3 = i + 1;
  }
  *comma_count = commas;
  return args;
}

// One pass over the listing. Temporary-looking names go to leftovers whatever their kind, since
// RemoveLeftovers judges them later. The .OLD names are kept until the end because the backup name
// depends on which champion wins, which is known only after the last entry.
FolderScan ScanFolder(platform::SysFolder folder) {
  FolderScan scan;
  platform::FolderListResult dir = platform::ListOpenFolder(folder);
  if (Failed(dir.failure)) {
    scan.failure = dir.failure;
    return scan;
  }
  // The NUL ends each name, so the search below can split them again.
  std::string olds;  // names ending in ".OLD", each followed by a NUL
  std::string_view name;
  // A read error lands in scan.failure and ends the loop.
  while (platform::NextFolderEntry(dir.list, name, scan.failure)) {
    if (IsTemporaryName(name)) scan.leftovers.emplace_back(name);
    const bool chp = EndsWithIgnoringCase(name, ".CHP");
    const bool old = EndsWithIgnoringCase(name, ".OLD");
    if (!chp && !old) continue;
    const platform::FileKind kind = platform::KindOfEntry(dir.list);
    if (chp && kind == platform::FileKind::kFile && (!scan.found || ByteLess(name, scan.champion))) {
      scan.found = true;
      scan.champion = name;
    }
    if (chp && kind != platform::FileKind::kFile && kind != platform::FileKind::kFolder &&
        (scan.passed_over.empty() || ByteLess(name, scan.passed_over))) {
      scan.passed_over = name;
      scan.passed_over_kind = kind;
    }
    if (old && kind != platform::FileKind::kFolder) {
      olds.append(name);
      olds.push_back('\0');
    }
  }
  platform::CloseFolderList(dir.list);
  // A failed read clears `found` even after a champion was seen, so a partial listing never leads
  // to an update.
  if (Failed(scan.failure) || !scan.found) {
    scan.found = false;
    return scan;
  }
  // Drops the last four bytes (".CHP" in any case) and keeps the stem's case: "riddle.chp" gives
  // "riddle.OLD", and "RIDDLE.OLD" on disk still counts as present.
  scan.backup = scan.champion.substr(0, scan.champion.size() - 4) + ".OLD";
  for (std::size_t at = 0; at < olds.size();) {
    // Every stored name is followed by a NUL, so `end` is always found.
    const std::size_t end = olds.find('\0', at);
    if (EqualIgnoringCase(std::string_view(olds).substr(at, end - at), scan.backup)) {
      scan.backup_present = true;
    }
    at = end + 1;
  }
  return scan;
}

namespace {

// Everything after the folder is open and held: the scan, the checks in their fixed order
// and the update.
int RunInFolder(platform::SysFolder folder, std::string_view tail, bool terminal, Output& out) {
  // Order of refusals: unreadable folder 1, only a link or the like 66, none 66, unlisted game 66,
  // bad arguments 64, backup present 73, score too large 65; nothing is changed before all pass.
  const FolderScan scan = ScanFolder(folder);
  if (Failed(scan.failure)) {
    PutLine(out, "");
    PutLine(out, "Cannot search the current folder: " + ReasonOf(scan.failure));
    PutLine(out, "Program Aborted...");
    return Finish(out, terminal, kExitFailed);
  }
  if (!scan.found && !scan.passed_over.empty()) {
    // Only a plain file in this folder is replaced: a link would make the backup, the owner
    // and the folder of the new file those of whatever it leads to.
    PutLine(out, "");
    PutLine(out, scan.passed_over + (scan.passed_over_kind == platform::FileKind::kLink
                                         ? " is a symbolic link, passed over: trophix updates only"
                                         : " is not a plain file, passed over: trophix updates only"));
    PutLine(out, "a champion file that is a plain file in this folder.");
    PutLine(out, "Program Aborted...");
    return Finish(out, terminal, kExitNoChampionFile);
  }
  if (!scan.found) {
    PutLine(out, "");
    PutLine(out, "A Champion (.CHP) file not found.");
    PutLine(out, "Program Aborted...");
    return Finish(out, terminal, kExitNoChampionFile);
  }

  // "Working on" is printed even for an unknown file, with an empty title, before the abort.
  const GameTableEntry* game = FindGame(scan.champion);
  PutLine(out, "");
  PutLine(out, std::string("Working on ").append(game ? game->title : ""));
  PutLine(out, "");
  if (game == nullptr) {
    PutLine(out, scan.champion + " is not the champion file of a game listed above.");
    PutLine(out, "Program Aborted...");
    return Finish(out, terminal, kExitNoChampionFile);
  }

  int commas = 0;
  const ChampionArgs args = MakeChampionArgs(tail, &commas);
  // Exactly three commas are required: both fewer and more fail here.
  if (args.tail.empty() || commas != 3) {
    PutLine(out, "Invalid or no command line parameters...");
    PutLine(out, "Aborting program...");
    return Finish(out, terminal, kExitUsage);
  }

  // Checked before the scores, since UpdateChampionFile needs the backup name free.
  if (scan.backup_present) {
    PutLine(out, scan.backup + " already exists.");
    PutLine(out, "");
    PutLine(out, "Remove or Rename file and try again...");
    PutLine(out, "Program Aborting...");
    return Finish(out, terminal, kExitBackupThere);
  }

  ChampionValues values;
  const ScoreCheck check = PrepareChampionValues(LayoutOf(game->layout), args, &values);
  if (check != ScoreCheck::kFits) {
    // Any check other than the monthly one shows the all-time score; the text is trimmed of
    // leading blanks and tabs and trailing blanks only for the message.
    std::string_view score =
        check == ScoreCheck::kMonthlyOutOfRange ? MonthlyScoreText(args) : AllTimeScoreText(args);
    while (!score.empty() && (score.front() == ' ' || score.front() == '\t')) score.remove_prefix(1);
    while (!score.empty() && score.back() == ' ') score.remove_suffix(1);
    PutLine(out, "Score out of range: " + std::string(score));
    PutLine(out, "Aborting program...");
    return Finish(out, terminal, kExitScoreOutOfRange);
  }

  // Printed before the update starts; UpdateChampionFile prints its own "Updating" line after
  // reading the old record.
  PutLine(out, "Renaming " + scan.champion + " to " + scan.backup);
  PutLine(out, "");
  const UpdateResult result =
      UpdateChampionFile(folder, game->layout, scan.champion, scan.backup, scan.leftovers, values, out);
  if (result.failed != UpdateStep::kNone) {
    PutFailure(out, result, scan.champion, scan.backup);
    return Finish(out, terminal, kExitFailed);
  }
  PutLine(out, "Champion data update complete...");
  return Finish(out, terminal, kExitOk);
}

}  // namespace

// The folder is opened once and held locked for the whole run: a second trophix in the same
// folder waits for this one, then finds its backup, so what each run says is true.
int RunTrophix(std::string_view tail, bool terminal, Output& out) {
  // The clear and colours go only to a terminal, so piped output carries just the text.
  if (terminal) PutText(out, kClearScreen);
  PutText(out, std::string_view(kBannerText.data(), kBannerText.size()));

  const platform::FolderResult opened = platform::OpenCurrentFolder();
  if (Failed(opened.failure)) {
    PutLine(out, "");
    PutLine(out, "Cannot search the current folder: " + ReasonOf(opened.failure));
    PutLine(out, "Program Aborted...");
    return Finish(out, terminal, kExitFailed);
  }
  // kWouldBlock means the other run still held the lock after the wait and gets its own status 75;
  // any other failure is 1.
  const platform::SysFailure locked = platform::LockFolder(opened.folder, kFolderWaitMilliseconds);
  int status;
  if (locked.error == platform::SysError::kWouldBlock) {
    PutLine(out, "");
    PutLine(out, "Another trophix run is working in this folder.");
    PutLine(out, "Nothing was changed; run trophix again when it has finished.");
    PutLine(out, "Program Aborted...");
    status = Finish(out, terminal, kExitFolderBusy);
  } else if (Failed(locked)) {
    PutLine(out, "");
    PutLine(out, "Cannot lock the current folder against other trophix runs: " + ReasonOf(locked));
    PutLine(out, "Program Aborted...");
    status = Finish(out, terminal, kExitFailed);
  } else {
    status = RunInFolder(opened.folder, tail, terminal, out);
  }
  // Reached on every path after a successful open, including the busy and failed-lock ones, after
  // Finish has already flushed.
  platform::CloseFolder(opened.folder);
  return status;
}

}  // namespace updater
