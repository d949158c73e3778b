// The slbtool program itself: its messages, exit statuses and how it writes a library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/support.h"

namespace {

using namespace test_support;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads a pipe to its end.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// slbtool with `args` in the current folder; standard output to `out_path` when given.
RunResult Slbtool(const std::vector<std::string>& args, const char* out_path = nullptr) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int target = out_path ? ::open(out_path, O_WRONLY) : out[1];
    ::dup2(target, 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv{const_cast<char*>(SLBTOOL_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  RunResult run;
  run.err = Drain(err[0]);  // small: standard error first cannot block the child
  run.out = Drain(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

const std::string kSource =
    "screen 52 \"help\"\n"
    "area 18,4 22,77\n"
    "@18,5 fg=yellow bg=black\n"
    "|Board name\n";

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SlbtoolRun, ErrorsGiveTheSystemsReasonAndStatus1) {
  CurrentTempFolder dir;
  WriteFileBytes("s52.scr", kSource);
  fs::create_directory("FOLDER.SLB");
  ASSERT_EQ(Slbtool({"build", "LIB.SLB", "s52.scr"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"list", "NOPE.SLB"}, 1, "slbtool: cannot read NOPE.SLB: No such file or directory\n"},
      {{"list", "FOLDER.SLB"}, 1, "slbtool: cannot read FOLDER.SLB: Is a directory\n"},
      {{"show", "NOPE.SLB", "52"}, 1, "slbtool: cannot read NOPE.SLB: No such file or directory\n"},
      {{"build", "OUT.SLB", "missing.scr"}, 1, "slbtool: cannot read missing.scr: No such file or directory\n"},
      {{"build", "NODIR/OUT.SLB", "s52.scr"}, 1, "slbtool: cannot write NODIR/OUT.SLB: No such file or directory\n"},
      {{"build", "FOLDER.SLB", "s52.scr"}, 1, "slbtool: cannot write FOLDER.SLB: Is a directory\n"},
      // A screen the library does not hold, among ones it does.
      {{"show", "LIB.SLB", "52", "51"}, 1, "slbtool: screen 51 is not in LIB.SLB\n"},
      {{"show", "LIB.SLB", "1200"}, 1, "slbtool: screen 1200 is not in LIB.SLB\n"},
      {{"show", "LIB.SLB", "x52"}, 2, "slbtool: \"x52\" is not a screen number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult run = Slbtool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"FOLDER.SLB", "LIB.SLB", "s52.scr"}));
  const RunResult shown = Slbtool({"show", "LIB.SLB", "52", "--plain"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("Board name"), std::string::npos);
}

// Standard output that cannot be written is a failure, not a silent loss.
TEST(SlbtoolRun, OutputThatCannotBeWrittenIsStatus1) {
  CurrentTempFolder dir;
  WriteFileBytes("s52.scr", kSource);
  ASSERT_EQ(Slbtool({"build", "LIB.SLB", "s52.scr"}).status, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "LIB.SLB"}, {"show", "LIB.SLB", "52"}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = Slbtool(args, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "slbtool: cannot write standard output: No space left on device\n");
  }
}

// The library goes to a file of its own, created exclusively and renamed into place: a link
// planted where the old tool put its temporary file, or an output that is a link to a
// shared library, never has its target written.
TEST(SlbtoolRun, BuildNeverWritesThroughALink) {
  CurrentTempFolder dir;
  WriteFileBytes("s52.scr", kSource);
  WriteFileBytes("victim", "precious");
  WriteFileBytes("shared.slb", "shared library");
  fs::create_symlink("victim", "OUT.SLB.tmp");
  fs::create_symlink("shared.slb", "LINKED.SLB");
  ASSERT_EQ(Slbtool({"build", "OUT.SLB", "s52.scr"}).status, 0);
  ASSERT_EQ(Slbtool({"build", "LINKED.SLB", "s52.scr"}).status, 0);
  EXPECT_EQ(ReadFileBytes("victim"), "precious");
  EXPECT_EQ(ReadFileBytes("shared.slb"), "shared library");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("LINKED.SLB")));
  EXPECT_EQ(ReadFileBytes("LINKED.SLB"), ReadFileBytes("OUT.SLB"));
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"LINKED.SLB", "OUT.SLB", "OUT.SLB.tmp", "s52.scr",
                                                     "shared.slb", "victim"}));
  // A new library is readable by everybody the umask lets read it.
  struct stat st {};
  ASSERT_EQ(::stat("OUT.SLB", &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// A source with a fault writes nothing: the library that was there stays, and no temporary
// file is left.
TEST(SlbtoolRun, FaultySourceLeavesTheOldLibrary) {
  CurrentTempFolder dir;
  WriteFileBytes("OUT.SLB", "old library");
  WriteFileBytes("bad.scr", "screen 52 \"x\"\narea 1,1 1,10\n@1,1\n|far too long for the area\n");
  const RunResult run = Slbtool({"build", "OUT.SLB", "bad.scr"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.scr:4:"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes("OUT.SLB"), "old library");
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"OUT.SLB", "bad.scr"}));
}

TEST(SlbtoolRun, HelpAndVersionOnStandardOutput) {
  const RunResult help = Slbtool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: slbtool build OUT.SLB SOURCE...", 0), 0u) << help.out;
  const RunResult version = Slbtool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "slbtool (brimvale-tools) " BRIMVALE_VERSION "\n");
  const RunResult wrong = Slbtool({"--helpme"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err.rfind("Usage: slbtool", 0), 0u);
}

}  // namespace
