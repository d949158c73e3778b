// Whole-file replace: the new content goes to a temporary file beside the old one, reaches
// the disk, and one rename puts it in place, so the file is never lost or half-written. A
// folder that refuses new files leaves only the old way: the file written in place.
#include <algorithm>
#include <string>

#include "services/files_internal.h"

namespace services {

using namespace internal;

namespace {

// What ReplaceFile is about to replace: the file on disk, a link's target in its own folder.
struct Target {
  std::string path;
  std::string folder;
  bool exists = false;
  platform::FileInfo old;
};

// Finds the target and checks that this user may replace it. On refusal records it and
// returns false.
bool FindTarget(FileServices& files, std::string_view name, Target& t) {
  Where where;
  if (!FindFolder(files, name, where)) return false;
  if (where.leaf.empty()) {
    Fail(files, Why::kAccessDenied, name, platform::FailureOf(platform::SysError::kIsFolder));
    return false;
  }
  bool found = false;
  t.path = LeafPath(where, found);
  t.folder = where.folder;
  platform::InfoResult old = platform::PathInfo(t.path);
  // A link that leads nowhere is not followed: the new file takes the link's place.
  t.exists = !platform::Failed(old.failure);
  if (!t.exists) return true;
  t.old = old.info;
  if (!LinkMayBeFollowed(files, t.path, name)) return false;
  // A link is followed: the file it leads to is replaced, in that file's own folder.
  platform::InfoResult link = platform::LinkInfo(t.path);
  if (!platform::Failed(link.failure) && link.info.kind == platform::FileKind::kLink) {
    platform::PathResult real = platform::RealPath(t.path);
    if (platform::Failed(real.failure)) {
      FailSys(files, real.failure, name);
      return false;
    }
    t.path = std::move(real.path);
    std::size_t slash = t.path.rfind('/');
    t.folder = slash == 0 ? "/" : t.path.substr(0, slash);
  }
  if (t.old.kind != platform::FileKind::kFile) {
    Fail(files, Why::kAccessDenied, name, {}, "Not a regular file");
    return false;
  }
  if (ReadOnlyMode(t.old.permissions)) {
    Fail(files, Why::kReadOnlyFile, name);
    return false;
  }
  // The rename needs only the folder's permission: a file this user may not write is not
  // replaced either.
  if (platform::SysFailure sys = platform::CheckWritable(t.path); platform::Failed(sys)) {
    FailSys(files, sys, name);
    return false;
  }
  return true;
}

// The folder refuses a new file: the sysop is told which folder, not the file's name.
void FailFolderRefuses(FileServices& files, const Target& t, platform::SysFailure sys) {
  platform::PathResult real = platform::RealPath(t.folder);
  const std::string folder = platform::Failed(real.failure) ? t.folder : real.path;
  Fail(files, Why::kCreateDenied, "cannot create a file in the folder " + folder, sys);
}

// The DOS way, for an existing file in a folder that refuses new files: the
// whole content in one write from the start, cut to its length and flushed. When a step
// fails, the bytes it may have changed are written back.
void WriteInPlace(FileServices& files, std::string_view name, const Target& t, std::string_view content) {
  platform::OpenResult opened = platform::OpenPath(t.path, platform::kOpenRead | platform::kOpenWrite);
  if (platform::Failed(opened.failure)) {
    FailSys(files, opened.failure, name);
    return;
  }
  platform::SysFile file = opened.file;
  platform::InfoResult info = platform::OpenFileInfo(file);
  if (platform::Failed(info.failure) || info.info.kind != platform::FileKind::kFile) {
    if (platform::Failed(info.failure))
      FailSys(files, info.failure, name);
    else
      Fail(files, Why::kAccessDenied, name, {}, "Not a regular file");
    platform::Close(file);
    return;
  }
  const std::uint64_t old_size = info.info.size;
  // Only the bytes the new content covers can be lost; they are kept to be put back.
  std::string kept(static_cast<std::size_t>(std::min<std::uint64_t>(old_size, content.size())), '\0');
  platform::CountResult got = platform::ReadAll(file, kept.data(), kept.size());
  if (platform::Failed(got.failure) || got.count < kept.size()) {
    if (platform::Failed(got.failure))
      FailSys(files, got.failure, name);
    else
      Fail(files, Why::kShortRead, name);
    platform::Close(file);
    return;
  }
  platform::SysFailure failure;
  bool short_write = false;
  if (failure = platform::SeekTo(file, 0).failure; !platform::Failed(failure)) {
    platform::CountResult put = platform::WriteAll(file, content.data(), content.size());
    failure = put.failure;
    short_write = !platform::Failed(failure) && put.count < content.size();
  }
  if (!platform::Failed(failure) && !short_write) failure = platform::Truncate(file, content.size());
  if (!platform::Failed(failure) && !short_write) failure = platform::Sync(file);
  if (!platform::Failed(failure) && !short_write) {
    platform::Close(file);
    return;
  }
  if (platform::Failed(failure))
    FailSys(files, failure, name);
  else
    Fail(files, Why::kShortWrite, name);
  // Put the old bytes back; the failure above stays what the caller sees.
  bool restored = !platform::Failed(platform::SeekTo(file, 0).failure);
  if (restored) {
    platform::CountResult back = platform::WriteAll(file, kept.data(), kept.size());
    restored = !platform::Failed(back.failure) && back.count == kept.size();
  }
  restored = restored && !platform::Failed(platform::Truncate(file, old_size)) &&
             !platform::Failed(platform::Sync(file));
  platform::Close(file);
  if (!restored) AppendToFailure(files, " (written in place: the old content could not be put back either)");
}

}  // namespace

void ReplaceFile(FileServices& files, std::string_view name, std::string_view content) {
  OperationFrame frame(files);
  Target t;
  if (!FindTarget(files, name, t)) return;
  platform::RemoveStaleTemps(t.path);
  std::string temp;
  platform::OpenResult created = platform::CreateTempBeside(t.path, temp);
  if (platform::Failed(created.failure)) {
    if (Denied(created.failure) && t.exists)
      WriteInPlace(files, name, t, content);
    else if (Denied(created.failure))
      FailFolderRefuses(files, t, created.failure);
    else
      FailSys(files, created.failure, name);
    return;
  }
  // The temporary file stays open (and held against RemoveStaleTemps) until it has its name.
  platform::SysFile file = created.file;
  auto give_up = [&](platform::SysFailure sys, Why why) {
    platform::Remove(temp);
    platform::Close(file);
    if (platform::Failed(sys))
      FailSys(files, sys, name);
    else
      Fail(files, why, name);
  };
  platform::CountResult put = platform::WriteAll(file, content.data(), content.size());
  if (platform::Failed(put.failure)) return give_up(put.failure, Why::kOther);
  if (put.count < content.size()) return give_up({}, Why::kShortWrite);
  std::uint32_t permissions;
  if (t.exists) {
    permissions = t.old.permissions;
    // Owner before mode: giving the file away would undo the mode's set-id bits.
    if (platform::SysFailure sys = platform::CopyOwner(file, t.old); platform::Failed(sys))
      return give_up(sys, Why::kOther);
  } else {
    permissions = platform::NewFilePermissions();
  }
  if (platform::SysFailure sys = platform::SetPermissions(file, permissions); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  if (platform::SysFailure sys = platform::Sync(file); platform::Failed(sys)) return give_up(sys, Why::kOther);
  if (platform::SysFailure sys = platform::Rename(temp, t.path); platform::Failed(sys)) {
    // A folder that lets files be made but not this one replaced (a sticky folder, another
    // user's file): the file itself may still be written.
    if (Denied(sys) && t.exists) {
      platform::Remove(temp);
      platform::Close(file);
      return WriteInPlace(files, name, t, content);
    }
    return give_up(sys, Why::kOther);
  }
  // The data reached the disk before the rename; a failed close cannot lose it now.
  platform::Close(file);
  // The new name reaches the disk with the folder. When that fails the file is in place all
  // the same, and may only be lost with the folder's last changes in a crash.
  if (platform::SysFailure sys = platform::SyncFolder(t.folder); platform::Failed(sys))
    Warn(files, std::string(name) + " was saved, but its folder could not be flushed to disk (" +
         platform::FailureText(sys) + ")");
}

void CheckReplaceable(FileServices& files, std::string_view name) {
  OperationFrame frame(files);
  Target t;
  if (!FindTarget(files, name, t)) return;
  // An existing file this user may write can be replaced or, failing that, written in place.
  if (t.exists) return;
  if (platform::SysFailure sys = platform::CheckWritable(t.folder); platform::Failed(sys)) {
    if (Denied(sys))
      FailFolderRefuses(files, t, sys);
    else
      FailSys(files, sys, name);
  }
}

}  // namespace services
