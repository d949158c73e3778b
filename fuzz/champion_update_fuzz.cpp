// Fuzz target: trophix's whole run on a champion file of any bytes (and length) with any
// command tail. Whatever happens, the champion file holds the old bytes or a new record of
// its layout's length in which every byte no champion field covers is carried over from
// the old file (zero past its end); a backup exists exactly when the file changed, and it
// is the old file; no temporary file is left.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "champion.h"
#include "driver.h"
#include "fuzz_folder.h"
#include "output.h"

using namespace updater;

namespace {

std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The bytes the new record's champion fields cover.
std::vector<bool> Covered(const LayoutDesc& d) {
  std::vector<bool> covered(d.record_length, false);
  const std::size_t score = d.score_kind == ScoreKind::kScaled ? 8 : 4;
  auto mark = [&](std::uint16_t at, std::size_t width) {
    if (at == kNoField) return;
    for (std::size_t i = 0; i < width; ++i) covered[at + i] = true;
  };
  mark(d.monthly_name, kNameWidth);
  mark(d.monthly_score, score);
  mark(d.monthly_date, kDateWidth);
  mark(d.zeroed_word, kZeroedWordWidth);
  mark(d.all_time_name, kNameWidth);
  mark(d.all_time_score, score);
  mark(d.all_time_date, kDateWidth);
  return covered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::EnterPrivateFolder("champion_update_fuzz");
  fuzz_support::EmptyFolder();
  if (size < 1) return 0;
  // The first byte picks the game, the bytes up to a NUL are the command tail, the rest is
  // the old champion file.
  const auto games = GameTable();
  const GameTableEntry& game = games[data[0] % games.size()];
  std::size_t at = 1;
  std::string tail;
  while (at < size && data[at] != 0) tail.push_back(static_cast<char>(data[at++]));
  if (at < size) ++at;
  const std::string old(reinterpret_cast<const char*>(data + at), size - at);
  const std::string champion(game.file_name);
  const std::string backup = champion.substr(0, champion.size() - 4) + ".OLD";
  {
    std::ofstream out(champion, std::ios::binary | std::ios::trunc);
    out.write(old.data(), static_cast<std::streamsize>(old.size()));
  }
#ifdef _WIN32
  static const int null = ::_open("NUL", _O_WRONLY | _O_BINARY);
#else
  static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
  Output out;
  out.fd = null;
  const int status = RunTrophix(tail, false, out);
  Check(status == kExitOk || status == kExitFailed || status == kExitUsage || status == kExitScoreOutOfRange);

  const std::string now = FileBytes(champion);
  const bool backed_up = std::filesystem::exists(backup);
  Check((status == kExitOk) == backed_up);  // the status tells whether the file was updated
  if (backed_up) {
    Check(FileBytes(backup) == old);
    const LayoutDesc& d = LayoutOf(game.layout);
    Check(now.size() == d.record_length);
    const std::vector<bool> covered = Covered(d);
    for (std::size_t i = 0; i < now.size(); ++i)
      if (!covered[i]) Check(now[i] == (i < old.size() ? old[i] : '\0'));
  } else {
    Check(now == old);
  }
  for (const auto& entry : std::filesystem::directory_iterator("."))
    Check(entry.path().filename().string().rfind("TROPHIX-", 0) != 0);
  return 0;
}
