// Names: DOS's form on a case-sensitive file system. "\" (or "/")
// separates folders, each part is found on disk regardless of letter case, a drive prefix
// starts at the folder the platform gives for the drive (none without the sysop's drive
// map), and FileExists takes ? and * in the last part. On Windows the same walk finds
// every part at its first look, the file system itself ignoring letter case.
#include <string>

#include "services/drive_map.h"
#include "services/files_internal.h"

namespace services {
namespace internal {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Spelled(std::string_view name, char (*letter)(char)) {
  std::string out(name);
  for (char& c : out) c = letter(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

char Capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The DOS devices: a folder of that name (with any extension) is the device, never a folder.
bool IsDeviceName(std::string_view part) {
  const std::string_view base = part.substr(0, part.find('.'));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
    if (SameName(base, device)) return true;
  return base.size() == 4 && (SameName(base.substr(0, 3), "COM") || SameName(base.substr(0, 3), "LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

bool HasWildcard(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

// ? is any one character, * any run of characters; letter case does not count.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As on DOS, "NAME.*" also matches "NAME" without an extension, so that
// "*.*" means every file.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

// What the name leads to, following links, is a folder.
bool IsFolder(const std::string& path) {
  platform::InfoResult r = platform::PathInfo(path);
  return !platform::Failed(r.failure) && r.info.kind == platform::FileKind::kFolder;
}

// Anything that is not a folder, following links; a link that leads nowhere is not a file.
bool IsFile(const std::string& path) {
  platform::InfoResult r = platform::PathInfo(path);
  return !platform::Failed(r.failure) && r.info.kind != platform::FileKind::kFolder;
}

// Finds `want` among the entries of `folder` regardless of letter case. Among several
// matches the exact spelling wins, then one of the wanted kind (folder or not), then the
// first in byte order. Returns false when nothing matches; `sys` is then set when the
// folder could not be read.
bool FindEntry(const std::string& folder, std::string_view want, bool want_folder, std::string& found,
               platform::SysFailure& sys) {
  sys = {};
  if (want == "." || want == "..") {
    found.assign(want);
    return true;
  }
  // The exact spelling first, then the ones DOS programs and most tools write, all capitals
  // and all small letters: a folder of many files is listed only for another spelling.
  const std::string spellings[] = {std::string(want), Spelled(want, Capital), Spelled(want, Lower)};
  for (std::size_t k = 0; k < std::size(spellings); ++k) {
    if (k > 0 && (spellings[k] == spellings[0] || (k == 2 && spellings[2] == spellings[1]))) continue;
    platform::InfoResult info = platform::PathInfo(Join(folder, spellings[k]));
    if (!platform::Failed(info.failure) && (info.info.kind == platform::FileKind::kFolder) == want_folder) {
      found = spellings[k];
      return true;
    }
  }
  platform::FolderListResult dir = platform::OpenFolderList(folder);
  if (platform::Failed(dir.failure)) {
    sys = dir.failure;
    return false;
  }
  bool have = false;
  int best_rank = -1;
  std::string_view name;
  while (platform::NextFolderEntry(dir.list, name)) {
    if (name == "." || name == ".." || !SameName(name, want)) continue;
    int rank = (name == want ? 2 : 0) + (IsFolder(Join(folder, name)) == want_folder ? 4 : 0);
    if (!have || rank > best_rank || (rank == best_rank && name < found)) {
      found.assign(name);
      best_rank = rank;
      have = true;
    }
  }
  platform::CloseFolderList(dir.list);
  return have;
}

}  // namespace

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool FindFolder(FileServices& files, std::string_view name, Where& where) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string_view::npos) {
    Fail(files, Why::kBadName, name);
    return false;
  }
  where.folder = IsSeparator(name[0]) ? "/" : ".";
  std::size_t start = 0;
  // "C:..." starts at the drive's folder ("C:NAME" too: there is no current folder per drive).
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    const std::string drive_name = Capital(name[0]) + std::string(":");
    platform::PathResult drive = DriveFolder(name[0]);
    if (platform::Failed(drive.failure)) {
      Fail(files, Why::kInvalidDrive, name, {}, ("Drive " + drive_name + " is not mapped to a folder").c_str());
      return false;
    }
    if (!IsFolder(drive.path)) {
      const std::string why = kDrivesAreMapped ? "Drive " + drive_name + " is mapped to a missing folder, " + drive.path
                                               : "No such drive " + drive_name;
      Fail(files, Why::kInvalidDrive, name, {}, why.c_str());
      return false;
    }
    where.folder = std::move(drive.path);
    start = 2;
  }
  for (;;) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (end == name.size()) {
      where.leaf.assign(part);
      return true;
    }
    if (!part.empty()) {
      if (IsDeviceName(part)) {
        Fail(files, Why::kPathNotFound, name, {}, (std::string(part) + " is a device name, not a folder").c_str());
        return false;
      }
      std::string found;
      platform::SysFailure sys;
      if (!FindEntry(where.folder, part, true, found, sys)) {
        if (Denied(sys))
          FailSys(files, sys, name);
        else
          Fail(files, Why::kPathNotFound, name);
        return false;
      }
      std::string next = Join(where.folder, found);
      if (!IsFolder(next)) {
        Fail(files, Why::kPathNotFound, name, {}, (found + " is a file, not a folder").c_str());
        return false;
      }
      where.folder = std::move(next);
    }
    start = end + 1;
  }
}

bool FindLeaf(const Where& where, std::string& leaf) {
  platform::SysFailure sys;
  if (FindEntry(where.folder, where.leaf, false, leaf, sys)) return true;
  leaf = where.leaf;
  return false;
}

std::string LeafPath(const Where& where, bool& exists) {
  std::string leaf;
  exists = FindLeaf(where, leaf);
  return Join(where.folder, leaf);
}

}  // namespace internal

using namespace internal;

int FileExists(FileServices& files, std::string_view name) {
  OperationFrame frame(files);
  Where where;
  if (!FindFolder(files, name, where)) return 0;
  if (where.leaf.empty()) {
    Fail(files, Why::kFileNotFound, name);
    return 0;
  }
  // The exact spelling, all capitals, all small letters: only another spelling, or a pattern,
  // lists the folder.
  if (!HasWildcard(where.leaf) && where.leaf != "." && where.leaf != "..")
    for (const std::string& spelling : {where.leaf, Spelled(where.leaf, Capital), Spelled(where.leaf, Lower)})
      if (IsFile(Join(where.folder, spelling))) return -1;
  platform::FolderListResult dir = platform::OpenFolderList(where.folder);
  if (platform::Failed(dir.failure)) {
    FailSys(files, dir.failure, name);
    return 0;
  }
  bool any = false;
  std::string_view entry_name;
  while (platform::NextFolderEntry(dir.list, entry_name)) {
    if (!MatchesPattern(where.leaf, entry_name)) continue;
    // Folders never match; neither does a link that leads nowhere.
    if (IsFile(Join(where.folder, entry_name))) {
      any = true;
      break;
    }
  }
  platform::CloseFolderList(dir.list);
  if (any) return -1;
  Fail(files, Why::kFileNotFound, name, {}, "No matching file");
  return 0;
}

std::string FindFile(FileServices& files, std::string_view name) {
  OperationFrame frame(files);
  Where where;
  if (!FindFolder(files, name, where)) return {};
  bool exists = false;
  std::string path;
  if (!where.leaf.empty() && where.leaf != "." && where.leaf != "..") path = LeafPath(where, exists);
  if (!exists || !IsFile(path)) {
    Fail(files, Why::kFileNotFound, name, platform::FailureOf(platform::SysError::kNotFound));
    return {};
  }
  if (path.starts_with("./")) path.erase(0, 2);
  return path;
}

}  // namespace services
