// The few helpers the POSIX file calls share between their two files (not part of the seam).
#pragma once

#include <sys/stat.h>

#include "platform/files/file_system.h"

namespace platform::posix {

SysFailure FromErrno(int native);
SysFailure LastError();  // from errno
SysFailure Checked(int status);  // a call's 0 or -1
InfoResult InfoOf(int status, const struct stat& st);  // a stat call's outcome
// open by path, again after EINTR.
int OpenRetry(const char* path, int flags, mode_t mode);

inline SysFile FromFd(int fd) { return SysFile{fd}; }
inline int Fd(SysFile file) { return static_cast<int>(file.native); }

}  // namespace platform::posix
