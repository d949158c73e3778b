// Type-ahead: a flush drops the keys that had come in when the last picture was shown, and
// only those.
#include "platform/console/key_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(KeyQueue, FlushDropsOnlyTheKeysTypedBeforeThePicture) {
  // k: the next key (1, 2, 3 ...) comes in; P: a picture is shown; F: flush; r: the program
  // reads a key. The result is the keys read, in order.
  struct Case {
    const char* events;
    const char* read;
  };
  const Case cases[] = {
      {"kkPkFr", "3"},           // typed as the picture appeared: kept
      {"kkPFkr", "3"},
      {"kkPrFkr", "13"},         // a key read since counts no more against the picture
      {"kkPrkFr", "13"},         // the key read was type-ahead; the one typed after stays
      {"kkPrrFkr", "123"},
      {"kkFkrrr", "123"},        // no picture shown: nothing is type-ahead
      {"kPFkkFrr", "23"},        // a second flush before the next picture drops nothing
      {"kkPkPFkr", "4"},         // the last picture counts
      {"PFkr", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    KeyQueue q;
    KeyCode next = 1;
    std::string read;
    for (const char* e = c.events; *e; ++e) {
      switch (*e) {
        case 'k': q.Push(next++); break;
        case 'P': q.PictureShown(); break;
        case 'F': q.DropTypeAhead(); break;
        case 'r':
          ASSERT_FALSE(q.Empty());
          read += std::to_string(q.Pop());
          break;
      }
    }
    EXPECT_EQ(read, c.read);
    EXPECT_TRUE(q.Empty());
  }
}

}  // namespace
}  // namespace platform
