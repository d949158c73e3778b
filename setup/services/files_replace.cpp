// Whole-file replace: the new content goes to a temporary file beside the old one, reaches
// the disk, and one rename puts it in place, so the file is never lost or half-written.
#include <string>

#include "services/files_internal.h"

namespace services {

using namespace internal;

void ReplaceFile(std::string_view name, std::string_view content) {
  OperationFrame frame;
  Where where;
  if (!FindFolder(name, where)) return;
  if (where.leaf.empty()) {
    Fail(Why::kAccessDenied, name, platform::FailureOf(platform::SysError::kIsFolder));
    return;
  }
  bool exists = false;
  std::string target = LeafPath(where, exists);
  std::string folder = where.folder;
  platform::InfoResult old = platform::PathInfo(target);
  exists = !platform::Failed(old.failure);
  if (exists) {
    // A link is followed: the file it leads to is replaced, in that file's own folder.
    platform::InfoResult link = platform::LinkInfo(target);
    if (!platform::Failed(link.failure) && link.info.kind == platform::FileKind::kLink) {
      platform::PathResult real = platform::RealPath(target);
      if (platform::Failed(real.failure)) {
        FailSys(real.failure, name);
        return;
      }
      target = std::move(real.path);
      std::size_t slash = target.rfind('/');
      folder = slash == 0 ? "/" : target.substr(0, slash);
    }
    if (old.info.kind != platform::FileKind::kFile) {
      Fail(Why::kAccessDenied, name, {}, "Not a regular file");
      return;
    }
    if (ReadOnlyMode(old.info.permissions)) {
      Fail(Why::kReadOnlyFile, name);
      return;
    }
    // The rename needs only the folder's permission: a file this user may not write is
    // not replaced either.
    if (platform::SysFailure sys = platform::CheckWritable(target); platform::Failed(sys)) {
      FailSys(sys, name);
      return;
    }
  }
  std::string temp;
  platform::OpenResult created = platform::CreateTempBeside(target, temp);
  if (platform::Failed(created.failure)) {
    if (Denied(created.failure))
      Fail(exists ? Why::kAccessDenied : Why::kCreateDenied, name, created.failure);
    else
      FailSys(created.failure, name);
    return;
  }
  platform::SysFile file = created.file;
  auto give_up = [&](platform::SysFailure sys, Why why) {
    if (platform::IsOpen(file)) platform::Close(file);
    platform::Remove(temp);
    if (platform::Failed(sys))
      FailSys(sys, name);
    else
      Fail(why, name);
  };
  platform::CountResult put = platform::WriteAll(file, content.data(), content.size());
  if (platform::Failed(put.failure)) return give_up(put.failure, Why::kOther);
  if (put.count < content.size()) return give_up({}, Why::kShortWrite);
  std::uint32_t permissions;
  if (exists) {
    permissions = old.info.permissions;
    // Owner before mode: giving the file away would undo the mode's set-id bits.
    if (platform::SysFailure sys = platform::CopyOwner(file, old.info); platform::Failed(sys))
      return give_up(sys, Why::kOther);
  } else {
    permissions = platform::NewFilePermissions();
  }
  if (platform::SysFailure sys = platform::SetPermissions(file, permissions); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  if (platform::SysFailure sys = platform::Sync(file); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  platform::SysFile closing = file;
  file = platform::SysFile{};
  if (platform::SysFailure sys = platform::Close(closing); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  if (platform::SysFailure sys = platform::Rename(temp, target); platform::Failed(sys))
    return give_up(sys, Why::kOther);
  // The new name reaches the disk with the folder.
  if (platform::SysFailure sys = platform::SyncFolder(folder); platform::Failed(sys)) FailSys(sys, name);
}

}  // namespace services
