// Error numbers: the one table, FileError and the reason of the last failure.
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "common/visible_text.h"
#include "services/files_internal.h"

namespace services {
namespace internal {
namespace {

using platform::SysError;

struct ErrorRule {
  Why why;
  std::uint16_t number;
  // The system errors that mean this condition. They are the platform layer's portable
  // names, so the table stays the same whatever system is below; the native number behind
  // an error only gives the text.
  std::array<SysError, 4> errors;
  const char* text;  // the reason shown when no system error is behind it
};

// The one mapping from system errors and the operations' own conditions to the numbers
// callers see. kNotFound means a missing file only once the folder is known to exist: the
// folder walk reports a missing folder on the way itself (76). Errors not listed are 127.
constexpr ErrorRule kErrorTable[] = {
    {Why::kFileNotFound, 53, {SysError::kNotFound}, "No such file"},
    {Why::kPathNotFound, 76, {SysError::kNotFolder, SysError::kLinkLoop}, "No such folder"},
    {Why::kNoFreeHandle, 78, {SysError::kTooManyOpenFiles, SysError::kFileTableFull}, "Too many open files"},
    {Why::kAccessDenied, 75,
     {SysError::kAccessDenied, SysError::kNotPermitted, SysError::kIsFolder, SysError::kBusy},
     "Access denied"},
    {Why::kInvalidHandle, 52, {SysError::kBadHandle}, "Not an open file handle"},
    {Why::kNotSameDevice, 74, {SysError::kCrossDevice}, "Not the same device"},
    {Why::kBadName, 64, {SysError::kNameTooLong, SysError::kBadName},
     "Bad file name (empty or longer than 78 characters)"},
    {Why::kShortWrite, 61, {SysError::kNoSpace, SysError::kQuotaExceeded, SysError::kFileTooLarge},
     "Fewer bytes written than given"},
    {Why::kCreateDenied, 67, {}, "Cannot create the file"},
    {Why::kShortRead, 62, {}, "Unexpected end of file"},
    {Why::kZeroLength, 83, {}, "Nothing to transfer"},
    {Why::kLockViolation, 85, {SysError::kWouldBlock, SysError::kDeadlock, SysError::kLockViolation},
     "Lock violation"},
    {Why::kSharingViolation, 86, {SysError::kProgramBusy, SysError::kSharingViolation}, "Sharing violation"},
    {Why::kInvalidDrive, 77, {SysError::kInvalidDrive}, "No such drive"},
    {Why::kReadOnlyFile, 87, {}, "File is read-only"},
    // Device failures.
    {Why::kWriteProtected, 70, {SysError::kReadOnlyFileSystem}, "Read-only file system"},
    {Why::kInvalidUnit, 68, {SysError::kNoDeviceOrAddress, SysError::kNoDevice}, "No such device"},
    {Why::kDriveNotReady, 71, {SysError::kNoMedium}, "No medium found"},
    {Why::kMediaType, 72, {SysError::kWrongMedium}, "Wrong medium type"},
    {Why::kDeviceError, 57, {SysError::kIoError, SysError::kNotSeekable}, "Input/output error"},
    {Why::kWriteFault, 25, {SysError::kWriteFault}, "Write fault"},
    {Why::kOther, 127, {}, "System error"},
};

const ErrorRule& RuleOf(Why why) {
  for (const ErrorRule& rule : kErrorTable)
    if (rule.why == why) return rule;
  return kErrorTable[std::size(kErrorTable) - 1];
}

Why WhyOfSysError(SysError error) {
  for (const ErrorRule& rule : kErrorTable)
    for (SysError e : rule.errors)
      if (e != SysError::kNone && e == error) return rule.why;
  return Why::kOther;
}

}  // namespace

void ClearError(FileServices& files) {
  files.error = 0;
  files.failure_text.clear();
  files.reason_at = 0;
}

void AppendToFailure(FileServices& files, std::string_view more) { files.failure_text += more; }

void Warn(FileServices& files, std::string text) { files.warnings.push_back(std::move(text)); }

void Fail(FileServices& files, Why why, std::string_view name, platform::SysFailure sys, const char* text) {
  FileServices& s = files;
  const ErrorRule& rule = RuleOf(why);
  s.error = rule.number;
  s.failure_text.assign(name);
  s.failure_text += ": ";
  s.reason_at = s.failure_text.size();
  if (text)
    s.failure_text += text;
  else if (platform::Failed(sys))
    s.failure_text += platform::FailureText(sys);
  else
    s.failure_text += rule.text;
}

void FailSys(FileServices& files, platform::SysFailure sys, std::string_view name) { Fail(files, WhyOfSysError(sys.error), name, sys); }

}  // namespace internal

int LastFailed(const FileServices& files) { return files.error != 0 ? -1 : 0; }

int LastErrorNumber(const FileServices& files) { return files.error; }

std::string LastFailureText(const FileServices& files) { return files.failure_text; }

std::string LastFailureReason(const FileServices& files) { return files.failure_text.substr(files.reason_at); }

// Each line whole in one write, after the terminal has been given back.
void WriteFileWarnings(FileServices& files) {
  for (const std::string& warning : files.warnings) {
    // Names in it come from the configuration: control bytes are shown, never sent.
    const std::string line = common::VisibleText("bh_setup: warning: " + warning) + "\n";
    std::fputs(line.c_str(), stderr);
  }
  files.warnings.clear();
}

}  // namespace services
