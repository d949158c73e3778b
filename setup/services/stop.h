// How a run of bh_setup ends before its normal end. Only the program's main ends the
// program: an operation that must stop the run hands a Stop back up to it as a value, and
// main gives the terminal back, writes the line on standard error and returns the status.
#pragma once

#include <optional>
#include <string>

namespace services {

struct Stop {
  int status = 0;
  std::string message;        // one line for standard error; empty: none
  bool input_closed = false;  // no key can come any more (a test's key script is used up)
};

// What an operation that may stop the run gives back: nothing (go on) or the Stop. Callers
// hand it on: `if (MaybeStop stop = ShowScreen(...)) return stop;`.
struct [[nodiscard]] MaybeStop : std::optional<Stop> {
  using std::optional<Stop>::optional;
};

}  // namespace services
