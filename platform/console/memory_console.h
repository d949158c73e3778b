// In-memory back end for tests: keys come from a script, the clock is fake, and the
// last image handed over can be read back.
#pragma once

#include <deque>

#include "platform/console/console.h"

namespace platform {

struct MemoryConsole {
  std::deque<KeyCode> keys;       // typed once the program waits for them
  std::deque<KeyCode> typeahead;  // already waiting: WaitKey throws these away
  std::uint32_t ticks = 0;        // fake clock; advances only while the program waits
  std::uint32_t ticks_waited = 0;
  int presents = 0;
  int key_waits = 0;
  // The program asked for a key after the script was used up: the run ends there, as it
  // would when the keyboard goes away.
  bool script_used_up = false;
  bool given_back = false;  // the program gave the display back (its end)
  ScreenImage shown;  // the image as of the last present
  DisplayKind kind = DisplayKind::kColor8;

  Console Bind();  // the seam, pointing at this object
};

}  // namespace platform
