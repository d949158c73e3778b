#include "services/fatal_stop.h"

#include <string>

#include "services/game_name.h"

namespace services {

Stop FatalStop(TextScreen& screen, const FileServices& files, int code, std::string_view what) {
  if (code == 1) {
    ClearScreen(screen);
    std::string text(kGameBaseName);
    text += ".SLB file does not exist and is needed to run.";
    PutText(screen, text, 1, 1, MakeAttribute(7, 0));
    return Stop{.status = 0, .message = what.empty() ? std::string() : "bh_setup: " + std::string(what)};
  }
  std::string line = "bh_setup: ";
  line += what.empty() ? std::string_view("stopped") : what;
  const std::string failure = LastFailureText(files);
  if (!failure.empty()) {
    line += ": ";
    line += failure;
  }
  return Stop{.status = 0, .message = line};
}

}  // namespace services
