// In-memory back end for tests: keys come from a script, the clock is fake, and the
// last image handed over can be read back.
#pragma once

#include <deque>
#include <string>

#include "platform/console/console.h"

namespace platform {

// Thrown when the program asks for a key after the script is used up, so that a test
// can leave a procedure that would otherwise wait for ever.
struct ScriptExhausted {};

// Thrown by end_program: the program ended with this status (and stderr line).
struct ProgramEnded {
  int status = 0;
  std::string message;
};

struct MemoryConsole {
  std::deque<KeyCode> keys;       // typed once the program waits for them
  std::deque<KeyCode> typeahead;  // already waiting: WaitKey throws these away
  std::uint32_t ticks = 0;        // fake clock; advances only while the program waits
  std::uint32_t ticks_waited = 0;
  int presents = 0;
  int key_waits = 0;
  ScreenImage shown;  // the image as of the last present
  DisplayKind kind = DisplayKind::kColor8;

  Console Bind();  // the seam, pointing at this object
};

}  // namespace platform
