// Shared by the configuration tests: a private temporary folder as the current folder,
// byte files, a small screen library whose screens mark where they were drawn, and a run
// of the program on the in-memory screen with scripted keys.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "platform/memory_console.h"
#include "services/field_edit.h"
#include "services/files.h"
#include "services/text_screen.h"

namespace config_test {

namespace fs = std::filesystem;

// Makes a fresh folder the current folder for the life of the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "bh_config_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    old_ = fs::current_path();
    fs::current_path(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path old_;
};

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines joined with CR LF after each.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Where each screen of the test library draws its mark "S<number>". Help texts, the exit
// question and the saving notice go to the help area, as in the real library.
struct ScreenSpot {
  int row;
  int column;
};

inline ScreenSpot SpotOf(int screen) {
  switch (screen) {
    case 51: return {1, 1};
    case 67: return {8, 42};   // inside the note window
    case 73: return {1, 1};
    case 76: return {19, 4};
    default: return {18, 4};   // help 52 to 65, question 75, the rest
  }
}

inline std::string MarkOf(int screen) { return "S" + std::to_string(screen); }

// Screen data that draws `text` at (row, column) in `attribute`'s colours.
inline std::string DrawAt(int row, int column, std::string_view text, int attribute = 0x0f) {
  std::string out = "\x1bP";
  out += static_cast<char>(row);
  out += static_cast<char>(column);
  out += "\x1b" "F";
  out += static_cast<char>(attribute & 0x0f);
  out += "\x1b" "B";
  out += static_cast<char>((attribute >> 4) & 0x07);
  out += text;
  return out;
}

// Writes BRIMVALE.SLB with screens 1 to 80, each drawing its mark in bright white on black,
// followed by what `extra` gives for that screen, if anything.
inline void WriteTestScreenLibrary(const fs::path& folder, std::string (*extra)(int screen) = nullptr) {
  constexpr int kScreens = 80;
  std::string index, data;
  const std::uint32_t data_start = kScreens * 28 + 1;
  auto put32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (int n = 1; n <= kScreens; ++n) {
    const ScreenSpot spot = SpotOf(n);
    std::string screen = "\x1bP";
    screen += static_cast<char>(spot.row);
    screen += static_cast<char>(spot.column);
    screen += "\x1b" "F\x0f\x1b" "B0";
    screen += MarkOf(n);
    if (extra) screen += extra(n);
    put32(index, data_start + static_cast<std::uint32_t>(data.size()));
    put32(index, static_cast<std::uint32_t>(screen.size()));
    index += std::string(20, ' ');
    data += screen;
  }
  WriteBytes(folder / "BRIMVALE.SLB", index + data);
}

// The characters of `count` cells from (row, column) of an image.
inline std::string TextAt(const platform::ScreenImage& image, int row, int column, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += static_cast<char>(image.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1 + i)].ch);
  return out;
}

inline int AttrAt(const platform::ScreenImage& image, int row, int column) {
  return image.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)].attr;
}

// What the screen showed when the program asked for a key.
struct KeyMoment {
  std::string help;  // the mark in the help area's first cells
  int cursor_row;
  platform::ScreenImage screen;
};

// The in-memory screen with scripted keys, recording each key request and each picture.
struct Session {
  platform::MemoryConsole memory;
  platform::Console inner;
  std::vector<KeyMoment> moments;
  std::vector<platform::ScreenImage> pictures;

  Session() {
    inner = memory.Bind();
    platform::Console c = inner;
    c.self = this;
    c.present = [](void* self, const platform::ScreenImage& image) {
      Session& s = *static_cast<Session*>(self);
      s.pictures.push_back(image);
      s.inner.present(s.inner.self, image);
    };
    c.flush_keys = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      s.inner.flush_keys(s.inner.self);
    };
    c.read_key = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      const platform::ScreenImage& now = services::Screen();
      s.moments.push_back({TextAt(now, 18, 4, 3), now.cursor_row, now});
      return s.inner.read_key(s.inner.self);
    };
    c.tick_count = [](void* self) {
      Session& s = *static_cast<Session*>(self);
      return s.inner.tick_count(s.inner.self);
    };
    c.wait_tick_change = [](void* self, std::uint32_t seen) {
      Session& s = *static_cast<Session*>(self);
      s.inner.wait_tick_change(s.inner.self, seen);
    };
    c.end_program = [](void* self, int status, const char* message) {
      Session& s = *static_cast<Session*>(self);
      s.inner.end_program(s.inner.self, status, message);
    };
    services::UseConsole(c);
    services::ResetFieldEditor();
    services::ResetFileServices();
    config::Config() = config::DoorConfig{};
  }

  void Keys(std::initializer_list<platform::KeyCode> keys) { memory.keys.insert(memory.keys.end(), keys); }
  void Type(std::string_view text) {
    for (char c : text) memory.keys.push_back(static_cast<platform::KeyCode>(static_cast<unsigned char>(c)));
  }
};

// How a run of the program came to its end.
struct Outcome {
  bool ended = false;  // false: it asked for a key after the script was used up
  int status = -1;
  std::string message;
};

template <typename Procedure>
Outcome RunUntilStop(Procedure procedure) {
  Outcome out;
  try {
    procedure();
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::ProgramEnded& e) {
    out.ended = true;
    out.status = e.status;
    out.message = e.message;
  }
  return out;
}

}  // namespace config_test
