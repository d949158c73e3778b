// slbtool: compiles screen source files into the screen library BRIMVALE.SLB, lists a
// library's screens and shows one in the terminal.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "slbtool/slb_library.h"

namespace {

constexpr const char* kUsage =
    "usage: slbtool build OUT.SLB SOURCE...    compile screen sources into a library\n"
    "       slbtool list FILE.SLB              list the library's screens\n"
    "       slbtool show FILE.SLB N [N...] [--plain]\n"
    "                                          draw screens N... in turn, as the setup\n"
    "                                          program would, and print the picture\n";

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Writes through a temporary file so that a failed build never leaves a half library.
bool WriteWholeFile(const std::string& path, const std::string& content) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  // std::filesystem::rename replaces an existing library on Windows too (std::rename does not).
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) platform::AppendUtf8(out, platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

int Build(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::vector<slb::Screen> screens;
  for (std::size_t k = 1; k < args.size(); ++k) {
    std::string source;
    if (!ReadWholeFile(args[k], source)) {
      std::cerr << "slbtool: cannot read " << args[k] << "\n";
      return 1;
    }
    std::string error;
    if (!slb::CompileSource(source, args[k], screens, error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  std::string library, error;
  if (!slb::BuildLibrary(screens, library, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (!WriteWholeFile(args[0], library)) {
    std::cerr << "slbtool: cannot write " << args[0] << "\n";
    return 1;
  }
  return 0;
}

int List(const std::vector<std::string>& args) {
  std::string library;
  if (args.size() != 1) {
    std::cerr << kUsage;
    return 2;
  }
  if (!ReadWholeFile(args[0], library)) {
    std::cerr << "slbtool: cannot read " << args[0] << "\n";
    return 1;
  }
  std::printf("Screen  Name                  Bytes\n");
  for (const slb::IndexEntry& e : slb::ReadIndex(library)) {
    if (e.length == 0) continue;
    const bool outside = e.start == 0 || e.start - 1 + static_cast<std::uint64_t>(e.length) > library.size();
    std::string name = Utf8(e.name);
    std::printf("%6d  %s%*s  %5u%s\n", e.number, name.c_str(), static_cast<int>(20 - e.name.size()), "",
                static_cast<unsigned>(e.length), outside ? "  (data beyond the end of the file)" : "");
  }
  return 0;
}

int Show(const std::vector<std::string>& args) {
  bool plain = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--plain") plain = true;
    else rest.push_back(a);
  }
  if (rest.size() < 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string library;
  if (!ReadWholeFile(rest[0], library)) {
    std::cerr << "slbtool: cannot read " << rest[0] << "\n";
    return 1;
  }
  std::vector<std::string> datas;
  for (std::size_t k = 1; k < rest.size(); ++k) {
    char* end = nullptr;
    const long n = std::strtol(rest[k].c_str(), &end, 10);
    if (end == rest[k].c_str() || *end != '\0' || n < 1 || n > 32767) {
      std::cerr << "slbtool: \"" << rest[k] << "\" is not a screen number\n";
      return 2;
    }
    datas.push_back(slb::ScreenData(library, static_cast<int>(n)));
  }
  std::fputs(slb::PictureText(slb::RenderScreens(datas), !plain).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "build") return Build(rest);
  if (args[0] == "list") return List(rest);
  if (args[0] == "show") return Show(rest);
  std::cerr << kUsage;
  return 2;
}
