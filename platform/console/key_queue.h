// Keys read from the keyboard that the program has not taken yet, for the real back ends.
// A flush drops only the type-ahead: keys that had come in when the last picture was shown.
// A key pressed as the picture appears answers it and is kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>

#include "platform/console/console.h"

namespace platform {

class KeyQueue {
 public:
  bool Empty() const { return keys_.empty(); }
  void Push(KeyCode key) { keys_.push_back(key); }

  void PictureShown() { before_picture_ = keys_.size(); }

  void DropTypeAhead() {
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(std::min(before_picture_, keys_.size())));
    before_picture_ = 0;
  }

  // Not empty: the caller waits for a key first.
  KeyCode Pop() {
    KeyCode key = keys_.front();
    keys_.pop_front();
    if (before_picture_ > 0) --before_picture_;
    return key;
  }

 private:
  std::deque<KeyCode> keys_;
  std::size_t before_picture_ = 0;
};

}  // namespace platform
