/*
 * Applies the after-edit rules of settings 5 and 6 through rules.h, which turn a number typed into
 * the field into the matching table entry. After that, each picker redraws its field at column 28
 * in bright white on black. A DORINFO drop file also opens a note. The note saves its window and
 * the keys row first, shows screen 67, waits for any key, then puts both back. Neither picker
 * changes the exit key, so the loop moves on as the sysop's key says.
 */
#include "config/pickers.h"

#include <string>
#include <string_view>

#include "config/rules.h"
#include "services/help_note.h"
#include "services/screen_lib.h"

namespace config {
namespace {

constexpr int kColumn = 28;
constexpr int kBoardRow = 6, kBoardWidth = 20;
constexpr int kDropRow = 7, kDropWidth = 12;
constexpr int kNoteScreen = 67;
constexpr int kNoteTop = 7, kNoteLeft = 41, kNoteBottom = 11, kNoteRight = 77;

// Padding with blanks to the field's width overwrites whatever was left of a longer earlier value,
// and cutting keeps the text inside the field.
void Redraw(services::TextScreen& screen, const std::string& setting, int row, int width) {
  std::string shown = setting;
  shown.resize(static_cast<std::size_t>(width), ' ');
  services::PutText(screen, shown, row, kColumn, services::MakeAttribute(15, 0));
}

}  // namespace

MaybeStop PickBoardType(Setup& setup, KeyCode&) {
  DoorConfig& cfg = setup.config;
  ApplyBoardNumber(cfg);
  // Only setting 5 is redrawn here, even when ApplyBoardNumber changed settings 6 and 10 as well.
  Redraw(setup.sv.screen, cfg[5], kBoardRow, kBoardWidth);
  return {};
}

MaybeStop PickDropFile(Setup& setup, KeyCode&) {
  DoorConfig& cfg = setup.config;
  ApplyDropFileNumber(cfg);
  Redraw(setup.sv.screen, cfg[6], kDropRow, kDropWidth);
  // Matches on the first seven characters only, so "DORINFO1.DEF" from either picker shows the
  // note.
  if (std::string_view(cfg[6]).substr(0, 7) == "DORINFO") return ShowDropFileNote(setup);
  return {};
}

MaybeStop ShowDropFileNote(Setup& setup) {
  services::TextScreen& screen = setup.sv.screen;
  services::SaveWindow(screen, kNoteTop, kNoteLeft, kNoteBottom, kNoteRight, screen.window_buffer, 0);
  services::RowCells keys_row{};
  services::SaveRow(screen, services::kKeysRow, keys_row);
  if (MaybeStop stop = services::ShowScreen(setup.sv, kNoteScreen, false)) return stop;
  services::PutKeysLine(screen, "Press any key to go on");
  KeyCode any = 0;
  if (MaybeStop stop = services::WaitKey(screen, any)) return stop;
  services::RestoreRow(screen, services::kKeysRow, keys_row);
  services::RestoreWindow(screen, kNoteTop, kNoteLeft, kNoteBottom, kNoteRight, screen.window_buffer, 0);
  return {};
}

}  // namespace config
