// The PC clock both real back ends count ticks with.
#include <gtest/gtest.h>

#include "platform/console/back_end.h"

namespace platform {
namespace {

TEST(PcClock, TicksAndTheWaitForTheNext) {
  struct Case {
    std::int64_t micros;
    std::uint32_t ticks;
    int ms_to_next;  // from `micros` until the count has passed `ticks`
  };
  const Case cases[] = {
      {0, 0, 55},                // tick 1 begins at 54,925.4 us
      {54925, 0, 1},             // just before it
      {54926, 1, 55},            // just after it
      {1000000, 18, 44},         // 18.2 ticks a second
      {3600LL * 1000000, 65543, 31},
      {-5, 0, 55},               // a clock that went back counts from 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.micros);
    EXPECT_EQ(TicksAfter(c.micros), c.ticks);
    EXPECT_EQ(MillisecondsAfterTick(c.ticks, c.micros), c.ms_to_next);
    // The wait ends in the next tick, never in the same one.
    const std::int64_t at = (c.micros < 0 ? 0 : c.micros) + c.ms_to_next * 1000LL;
    EXPECT_EQ(TicksAfter(at), c.ticks + 1);
  }
}

}  // namespace
}  // namespace platform
