// What the two real back ends (the terminal, the Windows console window) do alike, written
// once: the last picture handed over, the keys read but not yet taken, the seam's present,
// flush and key read over them, and the PC clock.
//
// A back end B holds a BackEndCore `core` and provides, found by argument-dependent lookup:
//   void Pump(B&, int wait_ms)          reads what has come in (keys, signals, a resize),
//                                       waiting up to wait_ms (kWaitForever: until something
//                                       comes), and puts keys into core.keys
//   void Draw(B&)                       shows core.image
//   std::int64_t ElapsedMicros(const B&)  time the clock has run since the start
//   bool ClockStopped(const B&)         the clock stands still (the picture cannot be seen)
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "platform/console/key_queue.h"

namespace platform {

inline constexpr int kWaitForever = -1;

struct BackEndCore {
  ScreenImage image;  // the last picture handed over
  bool have_image = false;
  KeyQueue keys;
};

// The PC timer: 1193182 Hz divided by 65536, about 18.2 ticks a second.
inline constexpr std::uint64_t kTimerHz = 1193182;
inline constexpr std::uint64_t kTimerDivisor = 65536;

// The tick count after `micros` microseconds of running clock.
constexpr std::uint32_t TicksAfter(std::int64_t micros) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(micros < 0 ? 0 : micros) * kTimerHz /
                                    (kTimerDivisor * 1000000));
}

// Milliseconds (at least 1) from `micros` of running clock until the tick count passes `tick`.
constexpr int MillisecondsAfterTick(std::uint32_t tick, std::int64_t micros) {
  // The first microsecond of tick + 1, rounded up so that the count has surely changed.
  const std::uint64_t next = ((static_cast<std::uint64_t>(tick) + 1) * kTimerDivisor * 1000000 + kTimerHz - 1) / kTimerHz;
  const std::int64_t left = static_cast<std::int64_t>(next) - micros;
  const std::int64_t ms = (left + 999) / 1000;
  return ms < 1 ? 1 : ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

template <typename B>
void PresentPicture(B& b, const ScreenImage& image) {
  b.core.image = image;
  b.core.have_image = true;
  Pump(b, 0);
  Draw(b);
  b.core.keys.PictureShown();
}

template <typename B>
KeyCode NextKey(B& b) {
  while (b.core.keys.Empty()) Pump(b, kWaitForever);
  return b.core.keys.Pop();
}

template <typename B>
std::uint32_t TickCountOf(const B& b) {
  return TicksAfter(ElapsedMicros(b));
}

template <typename B>
void WaitForTickChange(B& b, std::uint32_t seen) {
  for (;;) {
    const std::uint32_t now = TickCountOf(b);
    if (now != seen) return;
    if (ClockStopped(b)) {  // until the picture can be seen again
      Pump(b, kWaitForever);
      continue;
    }
    Pump(b, MillisecondsAfterTick(now, ElapsedMicros(b)));
  }
}

}  // namespace platform
