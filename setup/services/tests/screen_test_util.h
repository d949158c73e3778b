// The fixture of the screen services tests: every test starts with a fresh run on a new
// in-memory console, so a blank screen and a field editor that remembers nothing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "testing/program_under_test.h"

namespace services::screen_test {

class ScreenTest : public ::testing::Test, public test_support::ProgramUnderTest {
 protected:
  void Start(platform::DisplayKind kind) { Restart(kind); }

  void Keys(std::initializer_list<KeyCode> keys) { console.keys.assign(keys.begin(), keys.end()); }
};

}  // namespace services::screen_test
