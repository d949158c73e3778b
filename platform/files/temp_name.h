// The names of a save's temporary files, the same on every system: ".LEAF.brimvale-" followed
// by eight letters or digits and ".tmp", a name no sysop gives a file of his own, so that the
// clean-up of a killed save's leftovers never takes one for a leftover.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {

// A name of that shape for `leaf`; `seed` picks the eight characters.
std::string TempNameFor(std::string_view leaf, std::uint64_t seed);

}  // namespace platform::internal
