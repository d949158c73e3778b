// The program's services on the in-memory console, for the tests of bh_setup's layers: one
// fresh run state per test (Restart makes another), and the services' operations on it
// under their own names, so that a test reads as the program's code does. An operation that
// would stop the run records the stop (Stopped, LastStop) instead of handing it back.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/setup.h"
#include "platform/console/memory_console.h"
#include "services/services.h"
#include "services/screen_lib.h"
#include "testing/setup_support.h"

namespace test_support {

class ProgramUnderTest {
 public:
  ProgramUnderTest() { Restart(); }

  // A new run on a new console of the given kind: nothing remembered, nothing open.
  void Restart(platform::DisplayKind kind = platform::DisplayKind::kColor8) {
    console = platform::MemoryConsole{};
    console.kind = kind;
    setup_ = std::make_unique<config::Setup>();
    setup_->sv.screen.console = console.Bind();
    last_stop_.reset();
  }

  config::Setup& Program() { return *setup_; }
  services::Services& Sv() { return setup_->sv; }
  services::TextScreen& TheScreen() { return setup_->sv.screen; }
  services::FileServices& Files() { return setup_->sv.files; }
  platform::ScreenImage& Screen() { return setup_->sv.screen.image; }
  platform::DisplayKind Display() { return services::Display(TheScreen()); }
  services::WindowBuffer& WindowBuffer() { return TheScreen().window_buffer; }

  // Whether the last operation that may stop the run stopped it, and how.
  bool Stopped() const { return last_stop_.has_value(); }
  const std::optional<services::Stop>& LastStop() const { return last_stop_; }
  // Records `stop` (nothing: the operation came back) and returns it.
  const std::optional<services::Stop>& Record(std::optional<services::Stop> stop) {
    last_stop_ = std::move(stop);
    return last_stop_;
  }

  void PutText(std::string_view text, int row, int column, int attribute) {
    services::PutText(TheScreen(), text, row, column, attribute);
  }
  void SaveWindow(int top, int left, int bottom, int right, std::span<std::uint8_t> buffer, int page) {
    services::SaveWindow(TheScreen(), top, left, bottom, right, buffer, page);
  }
  void RestoreWindow(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer, int page) {
    services::RestoreWindow(TheScreen(), top, left, bottom, right, buffer, page);
  }
  void ScrollUp(int top, int left, int bottom, int right, int lines, int page) {
    services::ScrollUp(TheScreen(), top, left, bottom, right, lines, page);
  }
  void ScrollDown(int top, int left, int bottom, int right, int lines, int page) {
    services::ScrollDown(TheScreen(), top, left, bottom, right, lines, page);
  }
  void ClearScreen() { services::ClearScreen(TheScreen()); }
  void SetColor(int foreground, int background) { services::SetColor(TheScreen(), foreground, background); }
  void ShowCursor() { services::ShowCursor(TheScreen()); }
  void HideCursor() { services::HideCursor(TheScreen()); }
  // The key read, or 0 when none could come (Stopped then tells).
  platform::KeyCode WaitKey() {
    platform::KeyCode key = 0;
    Record(services::WaitKey(TheScreen(), key));
    return key;
  }
  platform::KeyCode ReadKey() {
    platform::KeyCode key = 0;
    Record(services::ReadKey(TheScreen(), key));
    return key;
  }
  void WaitTicks(int n) { services::WaitTicks(TheScreen(), n); }
  void EditField(std::string& text, int& used_length, platform::KeyCode& key, int numeric_only, int upper_case,
                 int exit_attribute, int edit_attribute, int row, int column) {
    Record(services::EditField(TheScreen(), Sv().editor, text, used_length, key, numeric_only == 1,
                               upper_case == 1, exit_attribute, edit_attribute, row, column));
  }
  void ShowScreen(int number, int clear_first) { Record(services::ShowScreen(Sv(), number, clear_first != 0)); }
  void DrawScreenData(std::string_view data) { services::DrawScreenData(TheScreen(), data); }
  int LastFailed() { return services::LastFailed(Files()); }
  int LastErrorNumber() { return services::LastErrorNumber(Files()); }
  std::string LastFailureText() { return services::LastFailureText(Files()); }

  // The screen as it stands, read back.
  std::string RowText(int row, int first = 1, int last = platform::kScreenCols) {
    return test_support::RowText(Screen(), row, first, last);
  }
  std::vector<int> RowAttrs(int row, int first = 1, int last = platform::kScreenCols) {
    return test_support::RowAttrs(Screen(), row, first, last);
  }
  std::string TextAt(int row, int column, int count) { return test_support::TextAt(Screen(), row, column, count); }
  int AttrAt(int row, int column) { return test_support::AttrAt(Screen(), row, column); }
  // The same of any image (a picture the console was shown).
  static std::string RowText(const platform::ScreenImage& image, int row, int first = 1,
                             int last = platform::kScreenCols) {
    return test_support::RowText(image, row, first, last);
  }
  static std::vector<int> RowAttrs(const platform::ScreenImage& image, int row, int first = 1,
                                   int last = platform::kScreenCols) {
    return test_support::RowAttrs(image, row, first, last);
  }
  static std::string TextAt(const platform::ScreenImage& image, int row, int column, int count) {
    return test_support::TextAt(image, row, column, count);
  }
  static int AttrAt(const platform::ScreenImage& image, int row, int column) {
    return test_support::AttrAt(image, row, column);
  }
  void PaintPattern() { test_support::PaintPattern(Screen()); }
  bool SameCells(const platform::ScreenImage& before, int top, int left, int bottom, int right) {
    return test_support::SameCells(before, Screen(), top, left, bottom, right);
  }

  platform::MemoryConsole console;

 private:
  std::unique_ptr<config::Setup> setup_;
  std::optional<services::Stop> last_stop_;
};

}  // namespace test_support
