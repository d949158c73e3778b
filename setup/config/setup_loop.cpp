#include "config/setup_loop.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/folder_check.h"
#include "config/pickers.h"
#include "config/rules.h"
#include "services/help_note.h"
#include "services/screen_lib.h"

namespace config {
namespace {

// One row of the setup screen: where setting n is edited and what runs after its edit. Its
// width and what its field takes are the setting's rule (config/rules.h).
struct FieldDesc {
  int row;
  int column;
  int foreground;  // colour when not being edited
  int background;
  int help_screen;
  AfterEditRule rule;  // nullptr: none
};

// Settings 1 to 14 in order, all in column 28; row 13 of the screen stays free.
constexpr std::array<FieldDesc, kSettingCount> kFields = {{
    {.row = 2, .column = 28, .foreground = 15, .background = 0, .help_screen = 52, .rule = nullptr},
    {.row = 3, .column = 28, .foreground = 15, .background = 0, .help_screen = 53, .rule = nullptr},
    {.row = 4, .column = 28, .foreground = 15, .background = 0, .help_screen = 54, .rule = nullptr},
    {.row = 5, .column = 28, .foreground = 15, .background = 0, .help_screen = 55, .rule = nullptr},
    {.row = 6, .column = 28, .foreground = 15, .background = 0, .help_screen = 56, .rule = PickBoardType},
    {.row = 7, .column = 28, .foreground = 15, .background = 0, .help_screen = 57, .rule = PickDropFile},
    {.row = 8, .column = 28, .foreground = 15, .background = 0, .help_screen = 58, .rule = FillSetting8},
    {.row = 9, .column = 28, .foreground = 15, .background = 0, .help_screen = 59, .rule = nullptr},
    {.row = 10, .column = 28, .foreground = 15, .background = 0, .help_screen = 60, .rule = nullptr},
    {.row = 11, .column = 28, .foreground = 15, .background = 0, .help_screen = 61, .rule = nullptr},
    {.row = 12, .column = 28, .foreground = 15, .background = 4, .help_screen = 62, .rule = CheckNodeTableFolder},
    {.row = 14, .column = 28, .foreground = 15, .background = 0, .help_screen = 63, .rule = nullptr},
    {.row = 15, .column = 28, .foreground = 15, .background = 0, .help_screen = 64, .rule = nullptr},
    {.row = 16, .column = 28, .foreground = 15, .background = 0, .help_screen = 65, .rule = nullptr},
}};

constexpr int kSetupScreen = 51;
constexpr int kClosingScreen = 73;
constexpr int kExitQuestionScreen = 75;
constexpr int kSavingScreen = 76;
constexpr int kEditAttribute = services::MakeAttribute(15, 1);  // bright white on blue
constexpr int kNoticeTicks = 54;    // about three seconds

constexpr std::string_view kMissingFileNotice = " Configuration File Not Found, Editing New File ";
constexpr int kNoticeRow = 20, kNoticeColumn = 16;
constexpr int kSettingSeven = 7;

// Row 24 while the program waits for an answer: the keys that give one.
constexpr std::string_view kExitKeys = "{Y} save and leave     {N} leave without saving     {Esc} back to the settings";
constexpr std::string_view kAnyKey = "Press any key to go on";

using services::BlankHelpArea;
using services::DrawNote;

const FieldDesc& Field(int setting) { return kFields[static_cast<std::size_t>(setting - 1)]; }

int RestingAttribute(const FieldDesc& f) { return services::MakeAttribute(f.foreground, f.background); }

// The editor offers as many positions as the text is long. A setting longer than its field
// (only from a file edited by hand) is cut, so that the field shows what will be saved and
// nothing is drawn past the field.
void FitToWidth(std::string& text, int width) { text.resize(static_cast<std::size_t>(width), ' '); }

void ShowStoredValues(services::TextScreen& screen, const DoorConfig& cfg) {
  for (int s = 1; s <= kSettingCount; ++s) {
    const FieldDesc& f = Field(s);
    // Untouched settings are saved whole; the screen shows only what fits the field.
    const std::string_view shown = std::string_view(cfg[s]).substr(0, static_cast<std::size_t>(RuleOf(s).width));
    services::PutText(screen, shown, f.row, f.column, RestingAttribute(f));
  }
}

// Before the sysop edits anything: a configuration that is there but cannot be read, or one
// that cannot be saved, is told in the help area until a key is pressed.
MaybeStop ShowStartupProblem(Setup& setup, bool found, const std::string& unreadable) {
  services::FileServices& files = setup.sv.files;
  std::vector<std::string> note;
  if (!unreadable.empty()) {
    note = {" " + ConfigFileName() + " cannot be read: " + unreadable + " ",
            " Its settings start empty, and it will not be saved over. "};
  } else {
    services::CheckReplaceable(files, ConfigFileName());
    if (!services::LastFailed(files)) return {};
    note = {found ? " Changes to " + ConfigFileName() + " cannot be saved: "
                  : " " + ConfigFileName() + " cannot be created: ",
            " " + services::LastFailureText(files) + " "};
  }
  note.push_back(" Press any key ");
  services::RowCells keys_row{};
  services::SaveRow(setup.sv.screen, services::kKeysRow, keys_row);
  BlankHelpArea(setup.sv.screen);
  DrawNote(setup.sv.screen, note);
  services::PutKeysLine(setup.sv.screen, kAnyKey);
  KeyCode any = 0;
  if (MaybeStop stop = services::WaitKey(setup.sv.screen, any)) return stop;
  services::RestoreRow(setup.sv.screen, services::kKeysRow, keys_row);
  return {};
}

// Another setup holds this game folder: the sysop may look without saving, or leave. True
// when the run goes on (looking only).
MaybeStop LookOrLeave(Setup& setup, bool& look) {
  KeyCode answer = 0;
  if (MaybeStop stop = services::Ask(setup.sv.screen,
                                     {" This game is being set up by " + setup.lock.holder + ". ",
                                      " Look at its settings without saving anything, or leave? "},
                                     "{L} look without saving     {Q} or {Esc} leave", {'L', 'Q', services::key::kEscape}, answer))
    return stop;
  look = answer == 'L';
  return {};
}

// Y at the exit question while only looking: nothing is saved, and the sysop is told so.
void NoteLookingOnly(Setup& setup) {
  setup.pending_note = {" Nothing is saved: " + setup.lock.holder + " ",
                        " is setting up this game. Leave with Esc and N. "};
}

// BRIMVALE.CFG changed since it was loaded (another program saved it): asked before writing
// over it. True when the save may go on.
MaybeStop MayWriteOver(Setup& setup, bool& write) {
  write = true;
  // A file that cannot be read now is no sign of a change: the save itself says what fails.
  const ConfigOnDisk now = ReadConfigOnDisk(setup.sv.files);
  if (now == setup.loaded || (now.present && !now.readable)) return {};
  KeyCode answer = 0;
  if (MaybeStop stop = services::Ask(setup.sv.screen,
                                     {" " + ConfigFileName() + " was changed by another program since setup read it. ",
                                      " Write these settings over it, or go back to the settings? "},
                                     "{Y} write over it     {N} or {Esc} back to the settings", {'Y', 'N', services::key::kEscape},
                                     answer))
    return stop;
  write = answer == 'Y';
  return {};
}

void ShowMissingFileNotice(services::TextScreen& screen) {
  services::PutText(screen, kMissingFileNotice, kNoticeRow, kNoticeColumn, services::MakeAttribute(15, 4));
  services::WaitTicks(screen, kNoticeTicks);
  services::PutText(screen, std::string(kMissingFileNotice.size(), ' '), kNoticeRow, kNoticeColumn,
                    services::MakeAttribute(15, 0));
}

// The note of a setting 7 that would make the file read as the older layout.
void NoteSettingSeven(Setup& setup) {
  setup.pending_note = {" Setting 7 cannot be LOG or NOLOG: ",
                        " the file would be read as the older layout and its settings moved. "};
}

// What the exit question leads to: back to the loop on a setting, or the end of the run.
struct AfterExitQuestion {
  std::optional<services::Stop> end;
  int setting = 0;
};

// Back to the loop with Escape, on setting `s`; to setting 7 when it would be saved as LOG
// or NOLOG (a value from an older file). Y and N end the run.
AfterExitQuestion ExitPrompt(Setup& setup, int s) {
  services::TextScreen& screen = setup.sv.screen;
  services::RowCells keys_row{};
  services::SaveRow(screen, services::kKeysRow, keys_row);
  BlankHelpArea(screen);
  if (MaybeStop stop = services::ShowScreen(setup.sv, kExitQuestionScreen, false)) return {std::move(stop), 0};
  services::PutKeysLine(screen, kExitKeys);
  auto back_to = [&](int setting) {
    services::RestoreRow(screen, services::kKeysRow, keys_row);
    return AfterExitQuestion{std::nullopt, setting};
  };
  for (;;) {
    KeyCode k = 0;
    if (MaybeStop stop = services::WaitKey(screen, k)) return {std::move(stop), 0};
    if (k == 'Y' || k == 'y') {
      if (setup.look_only) {
        NoteLookingOnly(setup);
        return back_to(s);
      }
      if (SavesAsOlderLayout(setup.config)) {
        NoteSettingSeven(setup);
        return back_to(kSettingSeven);
      }
      bool write = true;
      if (MaybeStop stop = MayWriteOver(setup, write)) return {std::move(stop), 0};
      if (!write) return back_to(s);
      services::RestoreRow(screen, services::kKeysRow, keys_row);
      BlankHelpArea(screen);
      if (MaybeStop stop = services::ShowScreen(setup.sv, kSavingScreen, false)) return {std::move(stop), 0};
      if (MaybeStop stop = SaveConfig(setup.sv, setup.config)) return {std::move(stop), 0};
      services::PutText(screen, "Configuration file written.", 21, 27, services::MakeAttribute(7, 0));
      services::WaitTicks(screen, kNoticeTicks);
      if (MaybeStop stop = services::ShowScreen(setup.sv, kClosingScreen, true)) return {std::move(stop), 0};
      return {services::Stop{}, 0};
    }
    if (k == 'N' || k == 'n') {
      services::SetColor(screen, 7, 0);
      services::ClearScreen(screen);
      return {services::Stop{}, 0};
    }
    if (k == services::key::kEscape) return back_to(s);
  }
}

bool RunsRule(KeyCode k) {
  return k == services::key::kEnter || k == services::key::kEscape || k == services::key::kUp ||
         k == services::key::kDown;
}

}  // namespace

MaybeStop FillSetting8(Setup& setup, KeyCode&) {
  ApplySetting8Default(setup.config);
  return {};
}
services::Stop RunSetup(Setup& setup) {
  services::TextScreen& screen = setup.sv.screen;
  DoorConfig& cfg = setup.config;
  if (MaybeStop stop = services::ShowScreen(setup.sv, kSetupScreen, true)) return *stop;
  if (MaybeStop stop = services::CheckScreenLibrary(setup.sv)) return *stop;
  setup.loaded = ReadConfigOnDisk(setup.sv.files);
  std::string unreadable;
  const bool found = LoadConfig(setup.sv.files, cfg, unreadable);
  if (found)
    ShowStoredValues(screen, cfg);
  else
    ShowMissingFileNotice(screen);
  services::LockGameFolder(setup.lock);
  if (setup.lock.state == services::LockState::kHeldByAnother) {
    bool look = false;
    if (MaybeStop stop = LookOrLeave(setup, look)) return *stop;
    if (!look) {
      services::SetColor(screen, 7, 0);
      services::ClearScreen(screen);
      return services::Stop{};
    }
    setup.look_only = true;
  } else if (MaybeStop stop = ShowStartupProblem(setup, found, unreadable)) {
    return *stop;
  }

  int s = 1;
  KeyCode key = 0;
  for (;;) {
    const FieldDesc& f = Field(s);
    BlankHelpArea(screen);
    if (MaybeStop stop = services::ShowScreen(setup.sv, f.help_screen, false)) return *stop;
    if (!setup.pending_note.empty()) {
      DrawNote(screen, setup.pending_note);
      setup.pending_note.clear();
    }
    const SettingRule& rule = RuleOf(s);
    FitToWidth(cfg[s], rule.width);
    int used = 0;
    if (MaybeStop stop = services::EditField(screen, setup.sv.editor, cfg[s], used, key, rule.numeric, rule.upper_case,
                                             RestingAttribute(f), kEditAttribute, f.row, f.column))
      return *stop;
    if (RunsRule(key) && f.rule)
      if (MaybeStop stop = f.rule(setup, key)) return *stop;

    if (key == services::key::kEnter || key == services::key::kDown) {
      s = s == kSettingCount ? 1 : s + 1;
    } else if (key == services::key::kUp) {
      s = s == 1 ? kSettingCount : s - 1;
    } else if (key == services::key::kEscape) {
      AfterExitQuestion next = ExitPrompt(setup, s);
      if (next.end) return std::move(*next.end);
      s = next.setting;
    }
    // Any other key (a rule's 0, Tab, PgUp, a function key, a character typed into the
    // last position) edits the same setting again, with that key as the entry mode.
  }
}

}  // namespace config
