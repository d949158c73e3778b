#include "testing/support.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace test_support {

namespace {

#ifdef _WIN32
// Windows (the tests under wine): read-only files and folders cannot be removed, so every
// entry gets its write permission back.
void MakeRemovable(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  if (!fs::is_directory(fs::symlink_status(path, ec))) return;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) MakeRemovable(it->path());
}

// No mkdtemp: a new name until one is free.
char* MakeTempFolder(std::string& pattern) {
  static unsigned counter = 0;
  const std::size_t x = pattern.size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned tag = static_cast<unsigned>(std::rand()) * 7919u + ++counter * 104729u + static_cast<unsigned>(::_getpid());
    for (std::size_t i = 0; i < 6; ++i, tag /= 36) pattern[x + i] = "0123456789abcdefghijklmnopqrstuvwxyz"[tag % 36];
    std::error_code ec;
    if (fs::create_directory(pattern, ec)) return pattern.data();
    if (ec) break;
  }
  return nullptr;
}
#else
// Gives the owner every right on each folder below `path`, before looking into it, so that
// the removal can reach everything. Links are not followed.
void MakeRemovable(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  ::chmod(path.c_str(), (st.st_mode & 07777) | 0700);
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) MakeRemovable(it->path());
}

char* MakeTempFolder(std::string& pattern) { return ::mkdtemp(pattern.data()); }
#endif

void PutLe32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

TempFolder::TempFolder(std::string_view tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string(tag) + ".XXXXXX")).string();
  if (MakeTempFolder(pattern) == nullptr) {
    std::perror(("cannot make a temporary folder " + pattern).c_str());
    std::abort();
  }
  path_ = pattern;
  ::chmod(path_.string().c_str(), 0755);
}

TempFolder::~TempFolder() {
  MakeRemovable(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

CurrentTempFolder::CurrentTempFolder(std::string_view tag) : folder_(tag) {
  std::error_code ec;
  previous_ = fs::current_path(ec);
  fs::current_path(folder_.path(), ec);
  if (ec) {
    std::fprintf(stderr, "cannot enter %s: %s\n", folder_.path().string().c_str(), ec.message().c_str());
    std::abort();
  }
}

CurrentTempFolder::~CurrentTempFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileBytes(const fs::path& path, std::string_view bytes, mode_t mode) {
  WriteFileBytes(path, bytes);
  ::chmod(path.string().c_str(), mode);
}

std::optional<std::string> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<HostileText>& HostileTexts() {
  static const std::vector<HostileText> texts = {
      {"window title", "T\x1b]0;owned\x07"},
      {"clear screen", "C\x1b[2J\x1b[H"},
      {"8-bit CSI", "S\x9b" "31m"},
      {"UTF-8 C1 CSI", "U\xc2\x9b" "31m"},
      {"DEL and bell", "D\x7f\x07"},
      {"tab", "a\tb"},
      {"line feed", "L\nF"},
      {"carriage return", "R\rX"},
  };
  return texts;
}

std::string FirstControlByte(std::string_view output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
    const bool line_end = byte == '\n' || (byte == '\r' && i + 1 < output.size() && output[i + 1] == '\n');
    if (!control || line_end) continue;
    char text[32];
    std::snprintf(text, sizeof text, "\\x%02x at %zu", byte, i);
    return text;
  }
  return {};
}

std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string Esc(char letter, std::initializer_list<int> args) {
  std::string out{'\x1B', letter};
  for (int a : args) out += static_cast<char>(a);
  return out;
}

std::string DrawText(int row, int column, std::string_view text, int fg, int bg) {
  return Esc('P', {row, column}) + Esc('F', {fg}) + Esc('B', {bg}) + std::string(text);
}

std::string ScreenLibraryBytes(const std::map<int, std::string>& screens) {
  const int count = screens.empty() ? 0 : screens.rbegin()->first;
  const std::uint32_t data_start = static_cast<std::uint32_t>(count) * 28 + 1;
  std::string index, data;
  for (int n = 1; n <= count; ++n) {
    std::uint32_t start = 0, length = 0;
    if (auto it = screens.find(n); it != screens.end()) {
      start = data_start + static_cast<std::uint32_t>(data.size());
      length = static_cast<std::uint32_t>(it->second.size());
      data += it->second;
    }
    PutLe32(index, start);
    PutLe32(index, length);
    index += std::string(20, ' ');
  }
  return index + data;
}

}  // namespace test_support
