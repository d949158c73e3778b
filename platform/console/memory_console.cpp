#include "platform/console/memory_console.h"

namespace platform {
namespace {

MemoryConsole& Self(void* p) { return *static_cast<MemoryConsole*>(p); }

void Present(void* p, const ScreenImage& image) {
  Self(p).shown = image;
  ++Self(p).presents;
}

void FlushKeys(void* p) { Self(p).typeahead.clear(); }

KeyCode ReadKey(void* p) {
  MemoryConsole& m = Self(p);
  ++m.key_waits;
  std::deque<KeyCode>& from = m.typeahead.empty() ? m.keys : m.typeahead;
  if (from.empty()) throw ScriptExhausted{};
  KeyCode k = from.front();
  from.pop_front();
  return k;
}

std::uint32_t TickCount(void* p) { return Self(p).ticks; }

void WaitTickChange(void* p, std::uint32_t seen) {
  MemoryConsole& m = Self(p);
  if (m.ticks == seen) {
    ++m.ticks;
    ++m.ticks_waited;
  }
}

void EndProgram(void*, int status, const char* message) {
  throw ProgramEnded{status, message ? message : ""};
}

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
  c.end_program = EndProgram;
  return c;
}

}  // namespace platform
