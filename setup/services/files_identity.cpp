// Whether an open file is still the file its name names: another program may have deleted
// or replaced it while it was open (a node table written anew by another setup).
#include "services/files_internal.h"

namespace services {

using namespace internal;

bool StillNamedBy(FileServices& files, FileHandle handle, std::string_view name) {
  OperationFrame frame(files);
  const int index = handle - FileServices::kFirstHandle;
  if (index < 0 || index >= FileServices::kHandleSlots ||
      !platform::IsOpen(files.slots[static_cast<std::size_t>(index)].file))
    return false;
  const platform::InfoResult open = platform::OpenFileInfo(files.slots[static_cast<std::size_t>(index)].file);
  if (platform::Failed(open.failure)) return true;  // cannot tell: nothing to say
  if (open.info.links == 0) return false;           // deleted
  Where where;
  if (!FindFolder(files, name, where)) return false;
  bool exists = false;
  const std::string path = LeafPath(where, exists);
  if (!exists) return false;
  const platform::InfoResult named = platform::PathInfo(path);
  if (platform::Failed(named.failure)) return false;
  const bool known = (named.info.device | named.info.inode) != 0 && (open.info.device | open.info.inode) != 0;
  return !known || (named.info.device == open.info.device && named.info.inode == open.info.inode);
}

}  // namespace services
