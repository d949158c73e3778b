// Fuzz target: the export of any BRIMVALE.CFG and DOORINFO.DAT bytes reads back without a
// problem and imports as the same bytes. The first input byte says how much of the rest is
// the configuration (8 bytes a step); the rest is the node table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/rules.h"
#include "fuzz_folder.h"
#include "script/export.h"
#include "script/game_plan.h"
#include "script/game_text.h"
#include "script/ini_file.h"
#include "script/settings.h"
#include "services/files.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::EnterPrivateFolder("script_round_trip_fuzz");
  if (size == 0) return 0;
  const std::size_t config_size = std::min<std::size_t>(std::size_t{data[0]} * 8, size - 1);
  const std::string config(reinterpret_cast<const char*>(data) + 1, config_size);
  script::TableSource table;
  table.bytes.assign(reinterpret_cast<const char*>(data) + 1 + config_size, size - 1 - config_size);
  table.where = "DOORINFO.DAT";
  // The table's folder is the configuration's setting 11: only the game's own folder is
  // sure to be there.
  const bool own_folder = config::NodeTableFolderOf(script::SettingsOfBytes(config).values[11]).empty();

  const std::string text = script::ExportText(&config, table, "fuzz");
  const script::GameText game = script::ReadGameText(script::ParseIni(text));
  Check(game.problems.empty());
  if (!own_folder) {
    // Setting 11's folder is not here: the settings and the kept bytes are what was read.
    const script::LoadedSettings loaded = script::SettingsOfBytes(config);
    for (int n = 1; n <= 14; ++n) Check(game.settings[static_cast<std::size_t>(n - 1)]->bytes == loaded.values[n]);
    Check(game.config_bytes ? game.config_bytes->bytes == config : script::SavedBytes(loaded.values) == config);
    return 0;
  }
  services::FileServices files;
  const script::GamePlan plan = script::PlanImport(files, game);
  Check(plan.problems.empty());
  Check(plan.config_bytes == config);
  Check(plan.table_bytes == table.bytes);
  return 0;
}
