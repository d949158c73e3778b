#include "config/setup_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "config/folder_check.h"
#include "config/pickers.h"
#include "services/field_edit.h"
#include "services/screen_lib.h"

namespace config {
namespace {

// One row of the setup screen: where setting n is edited and what runs after its edit.
struct FieldSpec {
  int row;
  int column;
  int width;
  int upper_case;  // 1: letters stored as capitals
  int numeric;     // 1: only the characters of a number
  int foreground;  // colour when not being edited
  int background;
  int help_screen;
  AfterEditRule rule;  // nullptr: none
};

// Settings 1 to 14 in order; row 13 of the screen stays free.
constexpr std::array<FieldSpec, 14> kFields = {{
    {2, 28, 40, 0, 0, 15, 0, 52, nullptr},
    {3, 28, 40, 0, 0, 15, 0, 53, nullptr},
    {4, 28, 1, 1, 0, 15, 0, 54, nullptr},
    {5, 28, 1, 1, 0, 15, 0, 55, nullptr},
    {6, 28, 20, 0, 0, 15, 0, 56, PickBoardType},
    {7, 28, 12, 1, 0, 15, 0, 57, PickDropFile},
    {8, 28, 40, 1, 0, 15, 0, 58, FillSetting8},
    {9, 28, 40, 1, 0, 15, 0, 59, nullptr},
    {10, 28, 50, 0, 0, 15, 0, 60, nullptr},
    {11, 28, 20, 1, 0, 15, 0, 61, nullptr},
    {12, 28, 40, 1, 0, 15, 4, 62, CheckNodeTableFolder},
    {14, 28, 2, 0, 1, 15, 0, 63, nullptr},
    {15, 28, 2, 0, 1, 15, 0, 64, nullptr},
    {16, 28, 2, 0, 1, 15, 0, 65, nullptr},
}};

constexpr int kSettingCount = static_cast<int>(kFields.size());
constexpr int kSetupScreen = 51;
constexpr int kClosingScreen = 73;
constexpr int kExitQuestionScreen = 75;
constexpr int kSavingScreen = 76;
constexpr int kEditAttribute = 31;  // bright white on blue
constexpr int kNoticeTicks = 54;    // about three seconds

// The help area: help texts, the exit question and the saving notice.
constexpr int kHelpTop = 18, kHelpLeft = 4, kHelpBottom = 22, kHelpRight = 77;

constexpr std::string_view kMissingFileNotice = " Configuration File Not Found, Editing New File ";
constexpr int kNoticeRow = 20, kNoticeColumn = 16;

const FieldSpec& Field(int setting) { return kFields[static_cast<std::size_t>(setting - 1)]; }

int RestingAttribute(const FieldSpec& f) { return services::MakeAttribute(f.foreground, f.background); }

void BlankHelpArea() { services::ScrollDown(kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, 5, 0); }

// The editor offers as many positions as the text is long. A setting longer than its field
// (only from a file edited by hand) is cut, so that the field shows what will be saved and
// nothing is drawn past the field.
void FitToWidth(std::string& text, int width) { text.resize(static_cast<std::size_t>(width), ' '); }

void ShowStoredValues(const DoorConfig& cfg) {
  for (int s = 1; s <= kSettingCount; ++s) {
    const FieldSpec& f = Field(s);
    // Untouched settings are saved whole; the screen shows only what fits the field.
    const std::string_view shown = std::string_view(cfg[s]).substr(0, static_cast<std::size_t>(f.width));
    services::PutText(shown, f.row, f.column, RestingAttribute(f));
  }
}

void ShowMissingFileNotice() {
  services::PutText(kMissingFileNotice, kNoticeRow, kNoticeColumn, services::MakeAttribute(15, 4));
  services::WaitTicks(kNoticeTicks);
  services::PutText(std::string(kMissingFileNotice.size(), ' '), kNoticeRow, kNoticeColumn,
                    services::MakeAttribute(15, 0));
}

// Returns only when the sysop goes back to the loop with Escape.
void ExitPrompt() {
  BlankHelpArea();
  services::ShowScreen(kExitQuestionScreen, 0);
  for (;;) {
    const KeyCode k = services::WaitKey();
    if (k == 'Y' || k == 'y') {
      BlankHelpArea();
      services::ShowScreen(kSavingScreen, 0);
      SaveConfig(Config());
      services::PutText("Configuration file written.", 21, 27, services::MakeAttribute(7, 0));
      services::WaitTicks(kNoticeTicks);
      services::ShowScreen(kClosingScreen, 1);
      services::EndProgram(0, nullptr);
    }
    if (k == 'N' || k == 'n') {
      services::SetColor(7, 0);
      services::ClearScreen();
      services::EndProgram(0, nullptr);
    }
    if (k == services::key::kEscape) return;
  }
}

bool RunsRule(KeyCode k) {
  return k == services::key::kEnter || k == services::key::kEscape || k == services::key::kUp ||
         k == services::key::kDown;
}

}  // namespace

void FillSetting8(KeyCode&) {
  DoorConfig& cfg = Config();
  const std::size_t dot = cfg[7].find('.');
  if (dot == std::string::npos || !services::TrimText(cfg[8]).empty()) return;
  cfg[8] = cfg[7].substr(0, dot + 1);
}

void RunSetup() {
  services::ShowScreen(kSetupScreen, 1);
  DoorConfig& cfg = Config();
  if (LoadConfig(cfg))
    ShowStoredValues(cfg);
  else
    ShowMissingFileNotice();

  int s = 1;
  KeyCode key = 0;
  for (;;) {
    const FieldSpec& f = Field(s);
    BlankHelpArea();
    services::ShowScreen(f.help_screen, 0);
    FitToWidth(cfg[s], f.width);
    int used = 0;
    services::EditField(cfg[s], used, key, f.numeric, f.upper_case, RestingAttribute(f), kEditAttribute, f.row,
                        f.column);
    if (RunsRule(key) && f.rule) f.rule(key);

    if (key == services::key::kEnter || key == services::key::kDown)
      s = s == kSettingCount ? 1 : s + 1;
    else if (key == services::key::kUp)
      s = s == 1 ? kSettingCount : s - 1;
    else if (key == services::key::kEscape)
      ExitPrompt();
    // Any other key (a rule's 0, Tab, PgUp, a function key, a character typed into the
    // last position) edits the same setting again, with that key as the entry mode.
  }
}

}  // namespace config
