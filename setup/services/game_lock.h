// Two setup programs on one game folder. The first holds a lock file of its own in the game
// folder for its whole run and writes into it who it is; a second one finds the lock taken
// and is told who holds it and since when. The lock goes with the program, however it ends:
// a lock file left behind by a killed program is free again, whatever it says.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace services {

// Not a game file: a DOS emulator may turn the game's own share modes into locks.
inline constexpr std::string_view kLockFileName = ".bh_setup.lock";

enum class LockState {
  kHeld,            // this run holds the game folder
  kHeldByAnother,   // another run holds it: GameLock::holder says who
  kNotAvailable,    // no lock file can be made or opened here: nobody is kept out
};

struct GameLock {
  platform::SysFile file;  // open for the run while held
  LockState state = LockState::kNotAvailable;
  // The holder as the lock file tells it: "nc1 (process 1234) since 2026-12-13 14:05";
  // "another program" when it tells nothing.
  std::string holder;

  GameLock() = default;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();
};

// Takes the lock of the current folder, the game's, without waiting.
void LockGameFolder(GameLock& lock);

}  // namespace services
