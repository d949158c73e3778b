#include "common/standard_streams.h"

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <algorithm>
#else
#include <unistd.h>
#endif

namespace common {

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

#ifdef _WIN32
void WriteErrorLine(std::string_view text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  std::string line = std::string(text) + "\r\n";
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(err, &mode)) {
    int n = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
    WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
}
#else
void WriteErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  (void)!write(STDERR_FILENO, line.data(), line.size());
}
#endif

}  // namespace common
