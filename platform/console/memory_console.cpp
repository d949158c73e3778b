/*
 * Implements the test back end over a MemoryConsole: Bind hands out function pointers that find
 * the object through self. Presents record the image, key reads end the run once both queues are
 * empty, and the fake clock moves only inside a wait.
 */
#include "platform/console/memory_console.h"

namespace platform {
namespace {

MemoryConsole& Self(void* p) { return *static_cast<MemoryConsole*>(p); }

void Present(void* p, const ScreenImage& image) {
  Self(p).shown = image;
  ++Self(p).presents;
}

void FlushKeys(void* p) { Self(p).typeahead.clear(); }

bool ReadKey(void* p, KeyCode& key) {
  MemoryConsole& m = Self(p);
  ++m.key_waits;
  // Type-ahead keys are taken before scripted ones until a flush clears them.
  std::deque<KeyCode>& from = m.typeahead.empty() ? m.keys : m.typeahead;
  if (from.empty()) {
    m.script_used_up = true;
    return false;
  }
  key = from.front();
  from.pop_front();
  return true;
}

std::uint32_t TickCount(void* p) { return Self(p).ticks; }

void WaitTickChange(void* p, std::uint32_t seen) {
  MemoryConsole& m = Self(p);
  // A wait still at `seen` advances exactly one tick; a wait on an older count returns at once.
  if (m.ticks == seen) {
    ++m.ticks;
    ++m.ticks_waited;
  }
}

void GiveBack(void* p) { Self(p).given_back = true; }

}  // namespace

Console MemoryConsole::Bind() {
  Console c;
  c.self = this;
  c.kind = kind;
  c.present = Present;
  c.flush_keys = FlushKeys;
  c.read_key = ReadKey;
  c.tick_count = TickCount;
  c.wait_tick_change = WaitTickChange;
  c.give_back = GiveBack;
  return c;
}

}  // namespace platform
