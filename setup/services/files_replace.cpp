// Whole-file replace: the new content goes to a temporary file beside the old one, reaches
// the disk, and one rename puts it in place, so the file is never lost or half-written. A
// folder that refuses new files leaves only the old way: the file written in place.
#include <algorithm>
#include <cstdio>
#include <string>

#include "services/files_internal.h"

namespace services {

using namespace internal;

namespace {

// What ReplaceFile is about to replace: the file on disk (a link's target in its own
// folder), judged and, when it exists, open for reading and writing (`held`).
struct Target {
  Named named;
  Place place;
  platform::SysFile held;
};

// Finds the target and checks that this user may replace it; an existing file is opened for
// reading and writing, which is the check (the rename alone needs only the folder's
// permission: a file this user may not write is not replaced either), and stays open for a
// write in place when `hold`. On refusal records it and returns false.
bool FindTarget(FileServices& files, std::string_view name, Target& t, bool hold) {
  if (!FindNamed(files, name, t.named)) return false;
  for (int attempt = 0; attempt < kJudgeTries; ++attempt) {
    // A link that leads nowhere is not followed: the new file takes the link's place.
    if (!Resolve(files, name, t.named, t.place, true)) return false;
    if (!t.place.exists) return true;
    if (t.place.info.kind != platform::FileKind::kFile) {
      if (t.place.info.kind == platform::FileKind::kFolder)
        Fail(files, Why::kAccessDenied, name, {}, "Not a regular file");
      else
        FailNotRegular(files, name);
      return false;
    }
    if (ReadOnlyMode(t.place.info.permissions)) {
      Fail(files, Why::kReadOnlyFile, name);
      return false;
    }
    platform::SysFailure sys;
    switch (OpenJudged(t.place, platform::kOpenRead | platform::kOpenWrite, t.held, sys)) {
      case Reopened::kChanged:
        continue;
      case Reopened::kFailed:
        FailSys(files, sys, name);
        return false;
      case Reopened::kOpened:
        break;
    }
    if (!hold) {
      platform::Close(t.held);
      t.held = {};
    }
    return true;
  }
  FailChanged(files, name);
  return false;
}

// The folder refuses a new file: the sysop is told which folder, not the file's name.
void FailFolderRefuses(FileServices& files, const Target& t, platform::SysFailure sys) {
  std::string folder = platform::PathOfFolder(t.place.folder);
  if (folder.empty()) folder = t.place.path;
  Fail(files, Why::kCreateDenied, "cannot create a file in the folder " + folder, sys);
}

// Who a new file in the target's folder belongs to, and who may read it. It is made for the
// game's users: those who may read the folder it is made in. It gets the folder's group where
// the program may give it (root, or a member of the group; a set-gid folder gives it by
// itself), root gives it the folder's owner too, and it may be read by the folder's group and
// by others as far as they may read the folder, whatever the umask (which still decides who
// may write it). When even then the folder's owner could not read it (a folder of a group he
// is not in, closed to others), nothing is made and the sysop is told whom to run as.
struct NewFileOwner {
  platform::FileInfo as;  // owner, group and permission bits to give
};

bool PlanNewFile(FileServices& files, std::string_view name, const Target& t, NewFileOwner& plan) {
  const std::uint32_t me = platform::ThisUser();
  plan.as.owner = me;
  plan.as.group = platform::ThisUsersGroup();
  plan.as.permissions = platform::NewFilePermissions();
  const platform::InfoResult folder = platform::OpenFolderInfo(t.place.folder);
  if (platform::Failed(folder.failure)) return true;
  const platform::FileInfo& f = folder.info;
  if (me == 0) plan.as.owner = f.owner;
  if (me == 0 || (f.permissions & 02000) || platform::InThisUsersGroups(f.group)) plan.as.group = f.group;
  if (plan.as.group == f.group) plan.as.permissions |= f.permissions & 0040;
  plan.as.permissions |= (f.permissions & 0004) | 0400;
  if (f.owner == me || platform::UserMayRead(f.owner, plan.as)) return true;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(plan.as.permissions));
  std::string folder_path = platform::PathOfFolder(t.place.folder);
  if (folder_path.empty()) folder_path = t.place.path;
  const std::string owner = platform::UserName(f.owner);
  Fail(files, Why::kCreateDenied, name, {},
       (owner + ", who owns the folder " + folder_path + ", could not read a new file of yours (mode " + mode +
        "): run bh_setup as " + owner)
           .c_str());
  return false;
}

// The DOS way, for an existing file in a folder that refuses new files: the
// whole content in one write from the start, cut to its length and flushed. When a step
// fails, the bytes it may have changed are written back.
// `file` is the target, open for reading and writing; it is closed here.
void WriteInPlace(FileServices& files, std::string_view name, platform::SysFile file, std::string_view content) {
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
  if (!FindTarget(files, name, t, true)) return;
  // A new file that would not keep the old one's owner and group could leave the game's
  // user unable to read it: the file is written in place, keeping them.
  if (t.place.exists && !platform::MayCopyOwner(t.place.info)) return WriteInPlace(files, name, t.held, content);
  NewFileOwner plan;
  if (!t.place.exists && !PlanNewFile(files, name, t, plan)) return;
  platform::RemoveStaleTempsAt(t.place.folder, t.place.leaf);
  std::string temp;
  platform::OpenResult created = platform::CreateTempAt(t.place.folder, t.place.leaf, temp);
  if (platform::Failed(created.failure)) {
    if (Denied(created.failure) && t.place.exists)
      return WriteInPlace(files, name, t.held, content);
    if (platform::IsOpen(t.held)) platform::Close(t.held);
    if (Denied(created.failure))
      FailFolderRefuses(files, t, created.failure);
    else
      FailSys(files, created.failure, name);
    return;
  }
  // Windows does not rename over a file that is open.
  if (platform::IsOpen(t.held)) platform::Close(t.held);
  // The temporary file stays open (and held against RemoveStaleTempsAt) until it has its name.
  platform::SysFile file = created.file;
  auto give_up = [&](platform::SysFailure sys, Why why) {
    platform::RemoveAt(t.place.folder, temp);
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
  if (t.place.exists) {
    permissions = t.place.info.permissions;
    // Owner before mode: giving the file away would undo the mode's set-id bits.
    if (platform::SysFailure sys = platform::CopyOwner(file, t.place.info); platform::Failed(sys))
      return give_up(sys, Why::kOther);
  } else {
    permissions = plan.as.permissions;
    if (platform::SysFailure sys = platform::CopyOwner(file, plan.as); platform::Failed(sys))
      return give_up(sys, Why::kOther);
  }
  if (platform::SysFailure sys = platform::SetPermissions(file, permissions); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  if (platform::SysFailure sys = platform::Sync(file); platform::Failed(sys)) return give_up(sys, Why::kOther);
  // The rename replaces whatever the name holds now, a link too, and never follows it.
  if (platform::SysFailure sys = platform::RenameAt(t.place.folder, temp, t.place.leaf); platform::Failed(sys)) {
    // A folder that lets files be made but not this one replaced: the file itself may still
    // be written, if it is still the file judged.
    if (Denied(sys) && t.place.exists) {
      platform::RemoveAt(t.place.folder, temp);
      platform::Close(file);
      const platform::FileInfo judged = t.place.info;
      Target again;
      if (!FindTarget(files, name, again, true)) return;
      if (!again.place.exists || !platform::SameFile(again.place.info, judged)) {
        if (platform::IsOpen(again.held)) platform::Close(again.held);
        return FailChanged(files, name);
      }
      return WriteInPlace(files, name, again.held, content);
    }
    return give_up(sys, Why::kOther);
  }
  // The data reached the disk before the rename; a failed close cannot lose it now.
  platform::Close(file);
  // The new name reaches the disk with the folder. When that fails the file is in place all
  // the same, and may only be lost with the folder's last changes in a crash.
  if (platform::SysFailure sys = platform::SyncOpenFolder(t.place.folder); platform::Failed(sys))
    Warn(files, std::string(name) + " was saved, but its folder could not be flushed to disk (" +
         platform::FailureText(sys) + ")");
}

void CheckReplaceable(FileServices& files, std::string_view name) {
  OperationFrame frame(files);
  Target t;
  if (!FindTarget(files, name, t, false)) return;
  // An existing file this user may write can be replaced or, failing that, written in place.
  if (t.place.exists) return;
  if (platform::SysFailure sys = platform::CheckFolderWritable(t.place.folder); platform::Failed(sys)) {
    if (Denied(sys))
      FailFolderRefuses(files, t, sys);
    else
      FailSys(files, sys, name);
    return;
  }
  NewFileOwner plan;
  PlanNewFile(files, name, t, plan);
}

}  // namespace services
