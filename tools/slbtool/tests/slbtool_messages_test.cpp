// The slbtool program's messages: file names and source text from outside reach the
// terminal only with their control bytes escaped.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/support.h"

namespace {

using namespace test_support;

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

ToolRun Slbtool(const fs::path& folder, const std::vector<std::string>& args) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::vector<std::string> argv = {SLBTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  close(fds[1]);
  ToolRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(SlbtoolMessages, NamesAndSourceTextAreShownEscaped) {
  const std::string head = "screen 5 \"x\"\narea 1,1 2,80\n@1,1\n";
  for (const HostileText& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    TempFolder dir("slbtool_messages");
    const std::string source = "s" + h.text + ".scr";
    struct Case {
      const char* what;
      std::string source_text;  // written to `source` first; empty: no source file
      std::vector<std::string> args;
    };
    const Case cases[] = {
        {"missing source", "", {"build", "OUT.SLB", "missing" + h.text + ".scr"}},
        {"unknown line", head + "bogus" + h.text + "\n", {"build", "OUT.SLB", source}},
        {"colour", head + "color fg=" + h.text + "\n", {"build", "OUT.SLB", source}},
        {"text line", head + "|" + h.text + "\n", {"build", "OUT.SLB", source}},
        {"screen name", "screen 5 \"" + h.text + "\"\n", {"build", "OUT.SLB", source}},
        {"no such output folder", head + "|ok\n", {"build", "nowhere" + h.text + "/OUT.SLB", source}},
        {"missing library", "", {"list", "lib" + h.text + ".SLB"}},
        {"screen number", "", {"show", "lib" + h.text + ".SLB", "5"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (!c.source_text.empty()) WriteFileBytes(dir.path() / source, c.source_text);
      const ToolRun run = Slbtool(dir.path(), c.args);
      EXPECT_NE(run.status, 0);
      EXPECT_FALSE(run.output.empty());
      EXPECT_EQ(FirstControlByte(run.output), "") << run.output;
    }
    WriteFileBytes(dir.path() / "OK.SLB", ScreenLibraryBytes({{5, "x"}}));
    const ToolRun run = Slbtool(dir.path(), {"show", "OK.SLB", "5" + h.text});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(FirstControlByte(run.output), "") << run.output;
  }
  TempFolder dir("slbtool_messages");
  WriteFileBytes(dir.path() / "s.scr", "screen 5 \"x\"\narea 1,1 2,80\nbogus\x1b]0;t\x07\n");
  EXPECT_EQ(Slbtool(dir.path(), {"build", "OUT.SLB", "s.scr"}).output,
            "s.scr:3: unknown line \"bogus\\x1b]0;t\\x07\" (expected screen, area, keepout, color, fill, @ROW,COLUMN "
            "or | text)\n");
}

}  // namespace
