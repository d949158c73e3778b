// Fuzz target: any text as a file for --import. It is read without a crash, every problem
// names a line of the file (or none), and a plan without problems holds whole records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "script/game_plan.h"
#include "script/game_text.h"
#include "script/ini_file.h"
#include "services/files.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::EnterPrivateFolder("script_import_fuzz");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const script::GameText game = script::ReadGameText(script::ParseIni(text));
  services::FileServices files;
  const script::GamePlan plan = script::PlanImport(files, game);
  for (const auto& p : plan.problems) Check(p.line >= 0 && p.line <= lines && !p.text.empty());
  if (plan.problems.empty() && plan.table_bytes && !game.after)
    Check(plan.table_bytes->size() % 46 == 0 && plan.table_bytes->size() <= 250 * 46);
  return 0;
}
