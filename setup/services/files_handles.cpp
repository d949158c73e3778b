// Handles and transfers: the table of open files behind the handles callers hold, and the
// reads, writes and seeks through them.
#include <array>
#include <string>
#include <utility>

#include "services/files_internal.h"

namespace services {
namespace {

using namespace internal;

// Handles 0 to 4 are the process's standard devices and never ours.
constexpr int kFirstHandle = FileServices::kFirstHandle;
constexpr int kHandleSlots = FileServices::kHandleSlots;

bool InUse(const OpenSlot& slot) { return platform::IsOpen(slot.file); }

OpenSlot* SlotOf(FileServices& files, FileHandle handle) {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= kHandleSlots) return nullptr;
  OpenSlot& slot = files.slots[static_cast<std::size_t>(i)];
  return InUse(slot) ? &slot : nullptr;
}

// The file's name for failure texts, or the handle's number when it is not open.
std::string HandleName(FileServices& files, FileHandle handle) {
  if (const OpenSlot* slot = SlotOf(files, handle)) return slot->name;
  return "handle " + std::to_string(handle);
}

// The open slot of `handle`, or nullptr after recording failure 52.
OpenSlot* UseHandle(FileServices& files, FileHandle handle) {
  OpenSlot* slot = SlotOf(files, handle);
  if (!slot) Fail(files, Why::kInvalidHandle, HandleName(files, handle));
  return slot;
}

// Positions are unsigned 32-bit offsets from the start of the file.
bool SeekTo(FileServices& files, const OpenSlot& slot, std::uint32_t position) {
  platform::PositionResult r = platform::SeekTo(slot.file, position);
  if (platform::Failed(r.failure)) {
    FailSys(files, r.failure, slot.name);
    return false;
  }
  return true;
}

void ReadExactly(FileServices& files, const OpenSlot& slot, void* buffer, std::size_t size) {
  platform::CountResult r = platform::ReadAll(slot.file, buffer, size);
  if (platform::Failed(r.failure))
    FailSys(files, r.failure, slot.name);
  else if (r.count < size)
    Fail(files, Why::kShortRead, slot.name);
}

void WriteExactly(FileServices& files, const OpenSlot& slot, const void* buffer, std::size_t size) {
  platform::CountResult r = platform::WriteAll(slot.file, buffer, size);
  if (platform::Failed(r.failure))
    FailSys(files, r.failure, slot.name);
  else if (r.count < size)
    Fail(files, Why::kShortWrite, slot.name);
}

std::uint32_t RecordOffset(std::int32_t number, int length) {
  auto n = static_cast<std::uint32_t>(number);
  auto l = static_cast<std::uint32_t>(length);
  return n * l - l;
}

// A record length the buffer can hold; zero, negative and oversized lengths fail with 83.
bool RecordLengthOk(FileServices& files, FileHandle handle, std::size_t buffer_size, int length) {
  if (length <= 0 || static_cast<std::size_t>(length) > buffer_size) {
    Fail(files, Why::kZeroLength, HandleName(files, handle), {},
         length <= 0 ? "Record length is zero" : "Record length exceeds the record's memory");
    return false;
  }
  return true;
}

// Looks at a file just opened for writing: one without any write permission is read-only
// for everybody, root included. On failure records `read_only` (or the system's error),
// closes the file and returns false.
bool WritableOpen(FileServices& files, platform::SysFile file, std::string_view name, Why read_only, platform::FileInfo& info) {
  platform::InfoResult r = platform::OpenFileInfo(file);
  if (platform::Failed(r.failure)) {
    FailSys(files, r.failure, name);
  } else if (ReadOnlyMode(r.info.permissions)) {
    Fail(files, read_only, name, {}, "File is read-only");
  } else {
    info = r.info;
    return true;
  }
  platform::Close(file);
  return false;
}

bool CloseChecked(FileServices& files, platform::SysFile file, std::string_view name) {
  platform::SysFailure sys = platform::Close(file);
  if (platform::Failed(sys)) {
    FailSys(files, sys, name);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The lowest free slot of the table, or -1.
int FreeSlot(const FileServices& files) {
  for (int index = 0; index < kHandleSlots; ++index)
    if (!InUse(files.slots[static_cast<std::size_t>(index)])) return index;
  return -1;
}

// OpenFile and OpenFileReadOnly: an existing regular file, through a link only when the
// link may be followed, opened only if it is the file judged.
void OpenExisting(FileServices& files, std::string_view name, FileHandle& handle, bool for_writing) {
  handle = -1;
  Named named;
  if (!FindNamed(files, name, named)) return;
  if (!named.listed) {
    Fail(files, Why::kFileNotFound, name, platform::FailureOf(platform::SysError::kNotFound));
    return;
  }
  for (int attempt = 0; attempt < kJudgeTries; ++attempt) {
    Place place;
    if (!Resolve(files, name, named, place, false)) return;
    if (!place.exists) {
      Fail(files, Why::kFileNotFound, name, platform::FailureOf(platform::SysError::kNotFound));
      return;
    }
    if (place.info.kind == platform::FileKind::kFolder) {
      Fail(files, Why::kAccessDenied, name, platform::FailureOf(platform::SysError::kIsFolder));
      return;
    }
    // A pipe would give reads that fail or find nothing, a device whatever its driver does:
    // neither is a game file, and neither is opened.
    if (place.info.kind != platform::FileKind::kFile) {
      FailNotRegular(files, name);
      return;
    }
    // Refused for a file without any write permission: say so, as root would hear it.
    if (for_writing && ReadOnlyMode(place.info.permissions)) {
      Fail(files, Why::kAccessDenied, name, {}, "File is read-only");
      return;
    }
    const int index = FreeSlot(files);
    if (index < 0) {
      Fail(files, Why::kNoFreeHandle, name);
      return;
    }
    platform::SysFile file;
    platform::SysFailure sys;
    const unsigned flags = for_writing ? platform::kOpenRead | platform::kOpenWrite : platform::kOpenRead;
    switch (OpenJudged(place, flags, file, sys)) {
      case Reopened::kChanged:
        continue;
      case Reopened::kFailed:
        FailSys(files, sys, name);
        return;
      case Reopened::kOpened:
        break;
    }
    platform::FileInfo info;
    if (for_writing && !WritableOpen(files, file, name, Why::kAccessDenied, info)) return;
    OpenSlot& slot = files.slots[static_cast<std::size_t>(index)];
    slot.file = file;
    slot.name.assign(name);
    handle = static_cast<FileHandle>(kFirstHandle + index);
    return;
  }
  FailChanged(files, name);
}

}  // namespace

void OpenFile(FileServices& files, std::string_view name, FileHandle& handle) {
  OperationFrame frame(files);
  OpenExisting(files, name, handle, true);
}

void OpenFileReadOnly(FileServices& files, std::string_view name, FileHandle& handle) {
  OperationFrame frame(files);
  OpenExisting(files, name, handle, false);
}

void CreateEmptyFile(FileServices& files, std::string_view name) {
  OperationFrame frame(files);
  Named named;
  if (!FindNamed(files, name, named)) return;
  for (int attempt = 0; attempt < kJudgeTries; ++attempt) {
    Place place;
    if (!Resolve(files, name, named, place, false)) return;
    if (place.dangling) {
      // A link that leads nowhere is not made into a file here.
      Fail(files, Why::kFileNotFound, name, platform::FailureOf(platform::SysError::kNotFound));
      return;
    }
    if (!place.exists) {
      platform::OpenResult made =
          platform::OpenAt(place.folder, place.leaf, platform::kOpenWrite | platform::kOpenCreateNew, 0666);
      if (made.failure.error == platform::SysError::kExists) continue;  // made meanwhile: cut it
      if (platform::Failed(made.failure)) {
        if (Denied(made.failure))
          Fail(files, Why::kCreateDenied, name, made.failure);
        else
          FailSys(files, made.failure, name);
        return;
      }
      CloseChecked(files, made.file, name);
      return;
    }
    if (place.info.kind == platform::FileKind::kFolder) {
      Fail(files, Why::kAccessDenied, name, platform::FailureOf(platform::SysError::kIsFolder));
      return;
    }
    if (place.info.kind != platform::FileKind::kFile) {
      FailNotRegular(files, name);
      return;
    }
    // Existing file: checked before it is cut.
    if (ReadOnlyMode(place.info.permissions)) {
      Fail(files, Why::kReadOnlyFile, name, {}, "File is read-only");
      return;
    }
    platform::SysFile file;
    platform::SysFailure sys;
    switch (OpenJudged(place, platform::kOpenWrite, file, sys)) {
      case Reopened::kChanged:
        continue;
      case Reopened::kFailed:
        FailSys(files, sys, name);
        return;
      case Reopened::kOpened:
        break;
    }
    platform::FileInfo info;
    if (!WritableOpen(files, file, name, Why::kReadOnlyFile, info)) return;
    if (platform::SysFailure cut = platform::Truncate(file, 0); platform::Failed(cut)) {
      FailSys(files, cut, name);
      platform::Close(file);
      return;
    }
    CloseChecked(files, file, name);
    return;
  }
  FailChanged(files, name);
}

void CloseFile(FileServices& files, FileHandle handle) {
  OperationFrame frame(files);
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot) return;
  platform::SysFile file = slot->file;
  std::string name = std::move(slot->name);
  *slot = OpenSlot{};
  // The system releases the file even when closing reports an error.
  CloseChecked(files, file, name);
}

std::string ReadLine(FileServices& files, FileHandle handle, std::string& scratch) {
  OperationFrame frame(files);
  const std::size_t capacity = scratch.size();
  if (capacity == 0) {
    Fail(files, Why::kZeroLength, HandleName(files, handle), {}, "Line buffer has no room");
    return {};
  }
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot) return {};
  platform::PositionResult start = platform::CurrentPosition(slot->file);
  if (platform::Failed(start.failure)) {
    FailSys(files, start.failure, slot->name);
    return {};
  }
  platform::CountResult got = platform::ReadAll(slot->file, scratch.data(), capacity);
  if (platform::Failed(got.failure)) {
    FailSys(files, got.failure, slot->name);
    return {};
  }
  const std::size_t n = got.count;
  if (n == 0) {
    Fail(files, Why::kShortRead, slot->name, {}, "End of file");
    return {};
  }
  // A line ends at CR LF, at LF alone or at CR alone (files written by DOS, Unix and old
  // Mac tools); the bytes after its end belong to the next line.
  std::string_view text(scratch.data(), n);
  std::size_t end = text.find_first_of("\r\n");
  std::string line(end == std::string_view::npos ? text : text.substr(0, end));
  if (end != std::string_view::npos) {
    std::uint64_t next = start.position + end + 1;
    if (text[end] == '\r') {
      char after = 0;
      std::size_t have = 0;
      if (end + 1 < n) {
        after = text[end + 1];
        have = 1;
      } else {
        // The CR was the last byte read; the file stands just after it.
        platform::CountResult peek = platform::ReadAll(slot->file, &after, 1);
        if (platform::Failed(peek.failure)) {
          FailSys(files, peek.failure, slot->name);
          return {};
        }
        have = peek.count;
      }
      if (have == 1 && after == '\n') ++next;
    }
    platform::PositionResult after = platform::SeekTo(slot->file, next);
    if (platform::Failed(after.failure)) {
      FailSys(files, after.failure, slot->name);
      return {};
    }
  }
  if (!line.empty() && line.back() == '\x1A') line.pop_back();
  if (end == std::string_view::npos && n == capacity) Fail(files, Why::kZeroLength, slot->name, {}, "Line too long");
  return line;
}

void ReadBytes(FileServices& files, FileHandle handle, std::string& text) {
  OperationFrame frame(files);
  if (text.empty()) {
    Fail(files, Why::kZeroLength, HandleName(files, handle));
    return;
  }
  if (OpenSlot* slot = UseHandle(files, handle)) ReadExactly(files, *slot, text.data(), text.size());
}

void ReadValue(FileServices& files, FileHandle handle, std::uint32_t& value, int count) {
  OperationFrame frame(files);
  if (count <= 0 || count > 4) {
    Fail(files, Why::kZeroLength, HandleName(files, handle), {},
         count == 0 ? "Nothing to transfer" : "Byte count does not fit the variable");
    return;
  }
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot) return;
  std::array<std::uint8_t, 4> bytes;
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  ReadExactly(files, *slot, bytes.data(), static_cast<std::size_t>(count));
  // Bytes that did not arrive keep their old value.
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
}

void ReadRecord(FileServices& files, FileHandle handle, std::span<std::uint8_t> record, std::int32_t number, int length) {
  OperationFrame frame(files);
  if (!RecordLengthOk(files, handle, record.size(), length)) return;
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot || !SeekTo(files, *slot, RecordOffset(number, length))) return;
  ReadExactly(files, *slot, record.data(), static_cast<std::size_t>(length));
}

void WriteText(FileServices& files, FileHandle handle, std::string_view text) {
  OperationFrame frame(files);
  if (text.empty()) {
    Fail(files, Why::kZeroLength, HandleName(files, handle));
    return;
  }
  if (OpenSlot* slot = UseHandle(files, handle)) WriteExactly(files, *slot, text.data(), text.size());
}

void WriteRecord(FileServices& files, FileHandle handle, std::span<const std::uint8_t> record, std::int32_t number, int length) {
  OperationFrame frame(files);
  if (!RecordLengthOk(files, handle, record.size(), length)) return;
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot || !SeekTo(files, *slot, RecordOffset(number, length))) return;
  WriteExactly(files, *slot, record.data(), static_cast<std::size_t>(length));
}

void SeekFile(FileServices& files, FileHandle handle, std::int32_t position) {
  OperationFrame frame(files);
  if (OpenSlot* slot = UseHandle(files, handle)) SeekTo(files, *slot, static_cast<std::uint32_t>(position));
}

std::uint32_t FileLength(FileServices& files, FileHandle handle) {
  OperationFrame frame(files);
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot) return 0;
  platform::InfoResult r = platform::OpenFileInfo(slot->file);
  if (platform::Failed(r.failure)) {
    FailSys(files, r.failure, slot->name);
    return 0;
  }
  return r.info.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r.info.size);
}

void TruncateFile(FileServices& files, FileHandle handle, std::uint32_t length) {
  OperationFrame frame(files);
  OpenSlot* slot = UseHandle(files, handle);
  if (!slot) return;
  if (platform::SysFailure sys = platform::Truncate(slot->file, length); platform::Failed(sys))
    FailSys(files, sys, slot->name);
}

FileServices::~FileServices() {
  for (OpenSlot& slot : slots)
    if (InUse(slot)) platform::Close(slot.file);
}

}  // namespace services
