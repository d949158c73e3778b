// What a name leads to. The name's folder is opened once, and the file is judged on what was
// opened there: an entry that is a link is opened itself (not what it leads to), its owner
// decides whether it is followed, and where it leads comes from that opened link. The file is
// then opened for real and compared with the one judged (device and file number), so that a
// name another user swaps meanwhile (a link to a file of root's put in its place) is never
// used: the operation starts again, and gives up after a few tries.
#include <string>

#include "services/files_internal.h"

namespace services::internal {
namespace {

// Links followed one after another before the name counts as a loop (as the system's own
// limit does).
constexpr int kMaxLinks = 40;

// The judged entry was taken away (or a link put there: O_NOFOLLOW refuses it) before the
// open.
bool Swapped(const platform::SysFailure& sys) {
  return sys.error == platform::SysError::kLinkLoop || sys.error == platform::SysError::kNotFound;
}

// Whether the link's target is missing: the folder it names or its last part.
bool LeadsNowhere(const platform::LinkTarget& target) {
  if (platform::Failed(target.failure)) return target.failure.error == platform::SysError::kNotFound;
  platform::OpenResult judged = platform::OpenAt(target.folder, target.leaf, platform::kOpenToJudge);
  if (!platform::Failed(judged.failure)) platform::Close(judged.file);
  return judged.failure.error == platform::SysError::kNotFound;
}

}  // namespace

bool FindNamed(FileServices& files, std::string_view name, Named& named) {
  Where where;
  if (!FindFolder(files, name, where)) return false;
  if (where.leaf.empty()) {
    Fail(files, Why::kAccessDenied, name, platform::FailureOf(platform::SysError::kIsFolder));
    return false;
  }
  named.listed = FindLeaf(where, named.leaf);
  named.path = where.folder;
  platform::FolderResult opened = platform::OpenFolderPath(where.folder);
  if (platform::Failed(opened.failure)) {
    // Gone since the walk found it.
    if (opened.failure.error == platform::SysError::kNotFound)
      Fail(files, Why::kPathNotFound, name);
    else
      FailSys(files, opened.failure, name);
    return false;
  }
  named.folder = HeldFolder(opened.folder);
  return true;
}

bool Resolve(FileServices& files, std::string_view name, const Named& named, Place& place, bool dangling_allowed) {
  place = Place{};
  place.folder = named.folder.get();
  place.path = named.path;
  place.leaf = named.leaf;
  HeldFolder reached;  // the folder the links followed so far led to
  platform::SysFolder folder = named.folder.get();
  std::string leaf = named.leaf;
  for (int links = 0; links <= kMaxLinks; ++links) {
    platform::OpenResult judged = platform::OpenAt(folder, leaf, platform::kOpenToJudge);
    if (platform::Failed(judged.failure)) {
      if (judged.failure.error != platform::SysError::kNotFound) {
        FailSys(files, judged.failure, name);
        return false;
      }
      // Nothing there: a new file goes under the name itself, also where a link led nowhere.
      place.dangling = links > 0;
      return true;
    }
    platform::InfoResult info = platform::OpenFileInfo(judged.file);
    if (platform::Failed(info.failure)) {
      platform::Close(judged.file);
      FailSys(files, info.failure, name);
      return false;
    }
    if (info.info.kind != platform::FileKind::kLink) {
      platform::Close(judged.file);
      place.exists = true;
      place.info = info.info;
      if (links > 0) {
        place.moved = std::move(reached);
        place.folder = place.moved.get();
        place.leaf = leaf;
      }
      return true;
    }
    const bool may_follow = platform::MayFollowLink(info.info);
    if (!may_follow && !dangling_allowed) {
      platform::Close(judged.file);
      Fail(files, Why::kAccessDenied, name, {}, "Link owned by another user, not followed");
      return false;
    }
    platform::LinkTarget target = platform::FollowLink(folder, leaf, judged.file);
    platform::Close(judged.file);
    HeldFolder next(target.folder);
    if (!may_follow) {
      // Another user's link that leads nowhere is replaced like a missing file.
      if (LeadsNowhere(target)) {
        place.dangling = true;
        return true;
      }
      Fail(files, Why::kAccessDenied, name, {}, "Link owned by another user, not followed");
      return false;
    }
    if (platform::Failed(target.failure)) {
      if (target.failure.error != platform::SysError::kNotFound) {
        FailSys(files, target.failure, name);
        return false;
      }
      place.dangling = true;
      return true;
    }
    reached = std::move(next);
    folder = reached.get();
    leaf = std::move(target.leaf);
  }
  FailSys(files, platform::FailureOf(platform::SysError::kLinkLoop), name);
  return false;
}

Reopened OpenJudged(const Place& place, unsigned flags, platform::SysFile& file, platform::SysFailure& sys) {
  platform::OpenResult opened = platform::OpenAt(place.folder, place.leaf, flags | platform::kOpenShared);
  if (platform::Failed(opened.failure)) {
    if (Swapped(opened.failure)) return Reopened::kChanged;
    sys = opened.failure;
    return Reopened::kFailed;
  }
  platform::InfoResult now = platform::OpenFileInfo(opened.file);
  if (platform::Failed(now.failure)) {
    platform::Close(opened.file);
    sys = now.failure;
    return Reopened::kFailed;
  }
  if (!platform::SameFile(now.info, place.info)) {
    platform::Close(opened.file);
    return Reopened::kChanged;
  }
  file = opened.file;
  return Reopened::kOpened;
}

void FailChanged(FileServices& files, std::string_view name) {
  Fail(files, Why::kAccessDenied, name, {}, "Replaced by another program while being opened, not used");
}

void FailNotRegular(FileServices& files, std::string_view name) {
  Fail(files, Why::kAccessDenied, name, {}, "Not a regular file");
}

}  // namespace services::internal
