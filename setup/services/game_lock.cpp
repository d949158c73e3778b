#include "services/game_lock.h"

#include <ctime>

namespace services {
namespace {

// What a lock file says of its holder is at most a line.
constexpr std::size_t kHolderLimit = 200;

bool HeldElsewhere(const platform::SysFailure& failure) {
  return failure.error == platform::SysError::kWouldBlock || failure.error == platform::SysError::kLockViolation ||
         failure.error == platform::SysError::kSharingViolation;
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

// "user pid date time" as the holder wrote it, told as "user (process pid) since date time".
std::string HolderOf(platform::SysFile file) {
  std::string text(kHolderLimit, '\0');
  platform::SeekTo(file, 0);
  const platform::CountResult got = platform::ReadAll(file, text.data(), text.size());
  text.resize(platform::Failed(got.failure) ? 0 : got.count);
  text = text.substr(0, text.find('\n'));
  const std::size_t first = text.find(' ');
  const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
  if (second == std::string::npos) return "another program";
  return text.substr(0, first) + " (process " + text.substr(first + 1, second - first - 1) + ") since " +
         text.substr(second + 1);
}

// The name still names `file`: the run that held the lock before has not removed it as it
// ended. True where the system cannot tell.
bool NamesOpenFile(platform::SysFile file) {
  const platform::InfoResult open = platform::OpenFileInfo(file);
  const platform::InfoResult named = platform::LinkInfo(std::string(kLockFileName));
  if (platform::Failed(open.failure)) return true;
  if (open.info.links == 0 || platform::Failed(named.failure)) return false;
  if ((open.info.device | open.info.inode) == 0 || (named.info.device | named.info.inode) == 0) return true;
  return open.info.device == named.info.device && open.info.inode == named.info.inode;
}

// The lock file, made when it is not there yet; never through a link planted in its place.
platform::OpenResult OpenLockFile(platform::SysFolder folder, bool& writable) {
  const std::string name(kLockFileName);
  for (int attempt = 0; attempt < 3; ++attempt) {
    platform::OpenResult opened = platform::OpenAt(folder, name, platform::kOpenRead | platform::kOpenWrite);
    writable = true;
    if (!platform::Failed(opened.failure) || HeldElsewhere(opened.failure)) return opened;
    if (opened.failure.error == platform::SysError::kNotFound) {
      opened = platform::OpenAt(folder, name, platform::kOpenRead | platform::kOpenWrite | platform::kOpenCreateNew,
                                0666);
      if (opened.failure.error == platform::SysError::kExists) continue;  // made by another run meanwhile
      return opened;
    }
    // A folder or lock file this user may not write: a lock taken on it for reading still
    // counts among the programs that ask.
    writable = false;
    return platform::OpenAt(folder, name, platform::kOpenRead);
  }
  return {};
}

void TakeLock(GameLock& lock) {
  lock.state = LockState::kNotAvailable;
  platform::FolderResult folder = platform::OpenCurrentFolder();
  if (platform::Failed(folder.failure)) return;
  bool writable = false;
  platform::OpenResult opened = OpenLockFile(folder.folder, writable);
  platform::CloseFolder(folder.folder);
  if (HeldElsewhere(opened.failure)) {  // Windows: the holder keeps the file to itself
    lock.state = LockState::kHeldByAnother;
    lock.holder = "another program";
    return;
  }
  if (platform::Failed(opened.failure)) return;
  const platform::InfoResult info = platform::OpenFileInfo(opened.file);
  if (platform::Failed(info.failure) || info.info.kind != platform::FileKind::kFile) {
    platform::Close(opened.file);
    return;
  }
  const platform::SysFailure locked = platform::TryLock(opened.file);
  if (HeldElsewhere(locked)) {
    lock.state = LockState::kHeldByAnother;
    lock.holder = HolderOf(opened.file);
    platform::Close(opened.file);
    return;
  }
  if (platform::Failed(locked)) {
    platform::Close(opened.file);
    return;
  }
  lock.file = opened.file;
  lock.state = LockState::kHeld;
  if (writable) {
    const std::string me =
        platform::ThisUserName() + " " + std::to_string(platform::ProcessId()) + " " + Now() + "\n";
    platform::Truncate(opened.file, 0);
    platform::SeekTo(opened.file, 0);
    platform::WriteAll(opened.file, me.data(), me.size());
  }
}

}  // namespace

// The lock file goes with the run that held it, so that nothing stays in the game folder;
// only while its name is still this run's file.
GameLock::~GameLock() {
  if (!platform::IsOpen(file)) return;
  const bool ours = state == LockState::kHeld && NamesOpenFile(file);
  const platform::SysFailure removed = ours ? platform::Remove(std::string(kLockFileName)) : platform::SysFailure{};
  platform::Close(file);
  // Windows removes no file that is open, this run's own handle included. Once it is closed,
  // a run that has opened the file meanwhile keeps it from going all the same.
  if (removed.error == platform::SysError::kSharingViolation) platform::Remove(std::string(kLockFileName));
}

void LockGameFolder(GameLock& lock) {
  // A lock taken on a file that its last holder removed as it ended counts for nothing.
  for (int attempt = 0; attempt < 5; ++attempt) {
    TakeLock(lock);
    if (lock.state != LockState::kHeld || NamesOpenFile(lock.file)) return;
    platform::Close(lock.file);
    lock.file = {};
  }
  lock.state = LockState::kNotAvailable;
}

}  // namespace services
