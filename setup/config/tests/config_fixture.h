// What the configuration tests share besides the common test support: a screen library
// whose screens mark where they were drawn, and a run of the program on the in-memory screen
// with scripted keys that records what was shown.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/folder_check.h"
#include "config/pickers.h"
#include "config/setup_loop.h"
#include "platform/console/memory_console.h"
#include "testing/program_under_test.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace config_test {

using namespace test_support;

// Where each screen of the test library draws its mark "S<number>". Help texts, the exit
// question and the saving notice go to the help area, as in the real library.
struct ScreenSpot {
  int row;
  int column;
};

inline ScreenSpot SpotOf(int screen) {
  switch (screen) {
    case 51: return {1, 1};
    case 67: return {8, 42};   // inside the note window
    case 73: return {1, 1};
    case 76: return {19, 4};
    default: return {18, 4};   // help 52 to 65, question 75, the rest
  }
}

inline std::string MarkOf(int screen) { return "S" + std::to_string(screen); }

// Writes BRIMVALE.SLB with screens 1 to 80, each drawing its mark in bright white on black,
// followed by what `extra` gives for that screen, if anything.
inline void WriteTestScreenLibrary(const fs::path& folder, std::string (*extra)(int screen) = nullptr) {
  std::map<int, std::string> screens;
  for (int n = 1; n <= 80; ++n) {
    const ScreenSpot spot = SpotOf(n);
    screens[n] = DrawText(spot.row, spot.column, MarkOf(n), 15, 0);
    if (extra) screens[n] += extra(n);
  }
  WriteFileBytes(folder / "BRIMVALE.SLB", ScreenLibraryBytes(screens));
}

// What the screen showed when the program asked for a key.
struct KeyMoment {
  std::string help;  // the mark in the help area's first cells
  int cursor_row;
  platform::ScreenImage screen;
};

// A run of the program in its starting state on the in-memory screen with scripted keys,
// recording each key request and each picture; the configuration's operations on it.
struct Session : ProgramUnderTest {
  platform::Console inner;
  std::vector<KeyMoment> moments;
  std::vector<platform::ScreenImage> pictures;
  platform::MemoryConsole& memory = console;
  // What another program does while this run waits for its n-th key (counted from 0).
  std::map<std::size_t, std::function<void()>> meanwhile;

  Session() { Watch(); }

  // A new run, watched as the first.
  void Restart() {
    ProgramUnderTest::Restart();
    moments.clear();
    pictures.clear();
    Watch();
  }

  void Keys(std::initializer_list<platform::KeyCode> keys) { memory.keys.insert(memory.keys.end(), keys); }
  void Type(std::string_view text) { QueueText(memory, text); }

  config::DoorConfig& Config() { return Program().config; }
  // The whole program until it ends or its keys run out.
  Outcome RunSetup() { return OutcomeOf(Record(config::RunSetup(Program()))); }
  bool LoadConfig(config::DoorConfig& cfg) { return config::LoadConfig(Files(), cfg); }
  bool LoadConfig(config::DoorConfig& cfg, std::string& problem) { return config::LoadConfig(Files(), cfg, problem); }
  void SaveConfig(config::DoorConfig& cfg) { Record(config::SaveConfig(Sv(), cfg)); }
  void PickBoardType(platform::KeyCode& key) { Record(config::PickBoardType(Program(), key)); }
  void PickDropFile(platform::KeyCode& key) { Record(config::PickDropFile(Program(), key)); }
  void ShowDropFileNote() { Record(config::ShowDropFileNote(Program())); }
  void FillSetting8(platform::KeyCode& key) { Record(config::FillSetting8(Program(), key)); }
  void CheckNodeTableFolder(platform::KeyCode& key) { Record(config::CheckNodeTableFolder(Program(), key)); }

 private:
  // Puts a console between the program and the in-memory one that records what it shows.
  void Watch() {
    inner = console.Bind();
    platform::Console c = inner;
    c.self = this;
    c.present = [](void* self, const platform::ScreenImage& image) {
      Session& s = *static_cast<Session*>(self);
      s.pictures.push_back(image);
      s.inner.present(s.inner.self, image);
    };
    c.flush_keys = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      s.inner.flush_keys(s.inner.self);
    };
    c.read_key = [](void* self, platform::KeyCode& key) {
      Session& s = *static_cast<Session*>(self);
      const platform::ScreenImage& now = s.Screen();
      s.moments.push_back({test_support::TextAt(now, 18, 4, 3), now.cursor_row, now});
      if (auto other = s.meanwhile.find(s.moments.size() - 1); other != s.meanwhile.end()) other->second();
      return s.inner.read_key(s.inner.self, key);
    };
    c.tick_count = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      return s.inner.tick_count(s.inner.self);
    };
    c.wait_tick_change = [](void* self, std::uint32_t seen) {
      Session& s = *static_cast<Session*>(self);
      s.inner.wait_tick_change(s.inner.self, seen);
    };
    c.give_back = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      s.inner.give_back(s.inner.self);
    };
    TheScreen().console = c;
  }
};

}  // namespace config_test
