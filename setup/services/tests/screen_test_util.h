// The fixture of the screen services tests: every test starts with the program in its
// starting state on a new in-memory console, so a blank screen and a field editor that
// remembers nothing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/console/memory_console.h"
#include "services/field_edit.h"
#include "services/text_screen.h"
#include "testing/setup_support.h"

namespace services::screen_test {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(platform::DisplayKind::kColor8); }

  void Start(platform::DisplayKind kind) {
    console = platform::MemoryConsole{};
    console.kind = kind;
    test_support::ResetProgramState(console);
  }

  void Keys(std::initializer_list<KeyCode> keys) { console.keys.assign(keys.begin(), keys.end()); }

  platform::MemoryConsole console;
};

}  // namespace services::screen_test
