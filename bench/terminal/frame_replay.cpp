// frame_replay: the renderer alone over a run's pictures (written by byte_bench with
// BYTE_BENCH_PICTURES), for profiling it without a terminal: run it under callgrind.
// Prints the bytes and the search's work units of each frame, and the total bytes. Under
// callgrind with --collect-atstart=no --toggle-collect='platform::RenderFrame*' each frame
// of the first round is dumped on its own (one file per frame).
//
// Usage: frame_replay TERM FILE [ROUNDS]   (ROUNDS: replays of the whole run, default 1)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/terminal_render.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS
#endif

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: frame_replay TERM FILE [ROUNDS]\n");
    return 2;
  }
  platform::TermCaps caps;
  std::string error;
  if (!platform::LoadTermCaps(argv[1], -1, caps, error)) {
    std::fprintf(stderr, "frame_replay: %s\n", error.c_str());
    return 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t kImage = 2 * platform::kScreenRows * platform::kScreenCols + 4;
  std::vector<platform::ScreenImage> images;
  for (std::size_t at = 0; at + kImage <= file.size(); at += kImage) {
    platform::ScreenImage image;
    for (std::size_t i = 0; i < image.cells.size(); ++i)
      image.cells[i] = {static_cast<std::uint8_t>(file[at + 2 * i]), static_cast<std::uint8_t>(file[at + 2 * i + 1])};
    const std::size_t c = at + 2 * image.cells.size();
    image.cursor_row = static_cast<std::uint8_t>(file[c]);
    image.cursor_col = static_cast<std::uint8_t>(file[c + 1]);
    image.cursor_start = static_cast<std::uint8_t>(file[c + 2]);
    image.cursor_end = static_cast<std::uint8_t>(file[c + 3]);
    images.push_back(image);
  }
  if (images.empty()) {
    std::fprintf(stderr, "frame_replay: no pictures in %s\n", argv[2]);
    return 1;
  }
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
  long total = 0;
  for (int round = 0; round < rounds; ++round) {
    platform::TermState state;
    platform::RenderWork work;
    for (std::size_t i = 0; i < images.size(); ++i) {
      std::string out;
      RenderFrame(caps, state, work, images[i], out);
      if (round == 0) CALLGRIND_DUMP_STATS;
      total += static_cast<long>(out.size());
      if (round == 0) std::printf("%zu %zu bytes %ld units\n", i, out.size(), work.search.units);
    }
  }
  std::printf("total %ld bytes over %d rounds of %zu frames\n", total, rounds, images.size());
  return 0;
}
