// bh_setup's commands for scripts: --export, --import, --set and --check, which work on the
// game folder (the current folder) without a screen.
#pragma once

#include <string>
#include <string_view>

namespace script {

// Exit statuses besides 0 (done, or all is well) and 2 (wrong usage).
inline constexpr int kRefused = 1;     // errors: nothing written / something is wrong
inline constexpr int kUsage = 2;
inline constexpr int kGameBusy = 75;   // another bh_setup holds the game folder

// argv names one of the commands (its first argument is one of theirs).
bool IsScriptCommand(int argc, char** argv);
// Runs it; the exit status.
int RunScriptCommand(int argc, char** argv, std::string_view version);

// The lines --help shows for them, and the usage line.
std::string ScriptHelp();
std::string ScriptUsage();

}  // namespace script
