// Fuzz target for the key decoder: any byte stream, decoded as the terminal back end does,
// must split into keys and dropped pieces without reading past the end, without waiting
// for ever once the escape time has passed, and giving only valid key codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/console/keys.h"

namespace {

const std::vector<platform::KeySequence>& TerminalKeys() {
  static const std::vector<platform::KeySequence> keys = {
      {"\x1bOA", platform::key::kUp},       {"\x1b[1~", platform::key::kHome}, {"\x1b[G", platform::key::kHome},
      {"\x1b[25~", platform::key::kShiftF1}, {"\x1bXYZ", platform::key::kF4},
  };
  return keys;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> stream(data, size);
  std::size_t at = 0;
  while (at < stream.size()) {
    std::span<const std::uint8_t> rest = stream.subspan(at);
    platform::DecodeResult r = platform::DecodeKey(rest, false, TerminalKeys());
    if (r.kind == platform::DecodeKind::kNeedMore) {
      Check(r.used == 0);
      r = platform::DecodeKey(rest, true, TerminalKeys());
      Check(r.kind != platform::DecodeKind::kNeedMore);
    }
    Check(r.used >= 1 && r.used <= rest.size());
    if (r.kind == platform::DecodeKind::kKey) Check((r.key >= 1 && r.key <= 255) || (r.key < 0 && r.key >= platform::key::kLowest));
    // Decoding only the piece it took gives the same answer: it never looked further.
    platform::DecodeResult again = platform::DecodeKey(rest.subspan(0, r.used), true, TerminalKeys());
    Check(again.kind == r.kind && again.key == r.key && again.used == r.used);
    at += r.used;
  }
  return 0;
}
