#include "services/fatal_stop.h"

#include <string>

#include "services/files.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"

namespace services {

void FatalStop(int code, std::string_view what) {
  if (code == 1) {
    ClearScreen();
    std::string text(kGameBaseName);
    text += ".SLB file does not exist and is needed to run.";
    PutText(text, 1, 1, MakeAttribute(7, 0));
    const std::string where = "bh_setup: " + std::string(what);
    EndProgram(0, what.empty() ? nullptr : where.c_str());
  }
  std::string line = "bh_setup: ";
  line += what.empty() ? std::string_view("stopped") : what;
  const std::string failure = LastFailureText();
  if (!failure.empty()) {
    line += ": ";
    line += failure;
  }
  EndProgram(0, line.c_str());
}

}  // namespace services
