// The real bh_setup in a terminal emulator, failed or killed at each file-changing system
// call of its three writes (saving BRIMVALE.CFG, creating DOORINFO.DAT, writing one node),
// and run in the game folders sysops really have: files from Unix tools, a setting 7 that
// would make an older file, a folder the user may not write, a configuration the user may
// not read, links planted by another user, a full disk, a huge file, the leftovers of a
// killed save. After every run one checker looks at what it left:
//   - the file holds the whole old or the whole new content (through a link: its target);
//   - a failure is told exactly when the old content remains, and never after a success
//     message (nor a success message after it);
//   - the terminal is given back as it was, and no temporary file stays;
//   - after a kill, a next save removes what the killed one left and writes the file.
// Strace is attached once the program waits for the key that starts the write, so the n-th
// call of a kind counts from there: a clean run lists the calls, each row fails or kills one.
// The runs of a table go a few at once: each waits on its program (a save's notice alone
// stays three seconds), not on the processor, and each has its own folder and terminal.
// Needs root (other users, mounts, attaching strace) and strace; skipped otherwise.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pty_terminal.h"
#include "testing/support.h"

namespace {

using namespace test_support;
using setup_testing::PtyTerminal;

const std::string kBhSetup = std::string(BRIMVALE_BINARY_DIR) + "/bh_setup";
const std::string kProbe = std::string(BRIMVALE_BINARY_DIR) + "/tests/config_save_probe";
const std::string kAsUser = "setpriv --reuid=1234 --regid=1234 --clear-groups ";

enum class Op { kSave, kCreate, kNodeWrite };

// The configuration every row starts from, and what the save makes of it: setting 1 typed
// over with a text of the same length (so a file written in place has one length).
const std::string kOldConfig =
    CrLfLines({"old value", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "", "", "Hi", "WCNODEID", "", "5", "30", "7"});
const std::string kNewConfig =
    CrLfLines({"new value", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "", "", "Hi", "WCNODEID", "", "5", "30", "7"});

std::string Record(std::string_view port, std::string_view irq) {
  std::string r(46, ' ');
  r.replace(0, port.size(), port);
  r.replace(4, irq.size(), irq);
  return r;
}

// The default table as the program creates it.
std::string DefaultTable() {
  std::string t = Record("03F8", "4") + Record("02F8", "3") + Record("03E8", "4") + Record("02E8", "3");
  for (int n = 5; n <= 250; ++n) t += Record("0000", "0");
  return t;
}

// A table of three records (another program's), and what writing "12" into node 250's
// port makes of it: the missing records as shown (blank), then node 250.
std::string ShortTable() { return DefaultTable().substr(0, 3 * 46); }
std::string ShortTableWithNode250() {
  std::string t = ShortTable();
  for (int n = 4; n < 250; ++n) t += std::string(46, ' ');
  return t + Record("12", "");
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// One line of the progress report; whole, whichever run's thread writes it.
void Say(const std::string& line) {
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  std::cout << line << std::endl;
}

// run(0) .. run(count - 1), a few at once.
void RunEach(std::size_t count, const std::function<void(std::size_t)>& run) {
  constexpr std::size_t kAtOnce = 6;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < std::min(kAtOnce, count); ++w)
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < count; i = next++) run(i);
    });
  for (std::thread& worker : workers) worker.join();
}

std::string ShellWord(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string Read(const fs::path& p) { return ReadFileBytes(p).value_or(""); }

// The process of `comm` among the descendants of `root`, or -1.
pid_t Descendant(pid_t root, const std::string& comm) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> name;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string base = entry.path().filename();
    if (base.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    const pid_t pid = std::stoi(base);
    if (state == 'Z') continue;
    parent[pid] = ppid;
    name[pid] = line.substr(open + 1, close - open - 1);
  }
  for (const auto& [pid, n] : name) {
    if (n != comm) continue;
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) return pid;
  }
  return -1;
}

bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Strace attached to a running program: it fails or kills one call, or lists them all.
class Tracer {
 public:
  // Attaches and waits until strace follows the program's calls.
  bool Attach(pid_t pid, const fs::path& log, const std::string& inject) {
    log_ = log;
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<std::string> args = {"strace", "-p", std::to_string(pid), "-y", "-o", log.string()};
      if (!inject.empty()) {
        args.push_back("-e");
        args.push_back("inject=" + inject);
      }
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execvp("strace", argv.data());
      ::_exit(127);
    }
    for (int i = 0; i < 5000; ++i) {
      std::error_code ec;
      if (fs::exists(log) && fs::file_size(log, ec) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits for strace to end (it ends with the program).
  std::string Finish() {
    if (pid_ > 0) {
      for (int i = 0; i < 5000; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
    return Read(log_);
  }
  ~Tracer() { Finish(); }

 private:
  pid_t pid_ = -1;
  fs::path log_;
};

// One row of the table: a game folder, how the program is run there, what it does, the
// fault, and the two contents the file may have afterwards.
struct Row {
  std::string name;
  Op op = Op::kSave;
  std::string inject;  // strace's "call:error=E:when=N" or "call:signal=KILL:when=N"; "" none
  bool as_user = false;  // as user 1234 instead of root
  std::function<void(const fs::path& game)> prepare;  // lays out the game folder (the library is there)
  std::string mounts;  // shell run first, in a mount namespace of its own; $D is the game folder
  std::string target;  // the file the checker reads, relative to the test's folder
  std::optional<std::string> old_bytes, new_bytes;
  // Between the start and the operation: notes to answer, settings to edit.
  std::function<void(PtyTerminal&)> startup, edits;
  bool table_cannot_open = false;  // the node table editor is refused (the note shows instead)
  bool trace_reads = false;        // the program runs under strace counting its reads
  std::function<void(const fs::path& root)> more;  // the row's own checks
};

// What one run left behind.
struct RunResult {
  bool started = false;
  bool killed = false;
  int status = -1;
  std::string stderr_text;
  bool stty_same = false;
  bool success_shown = false;
  bool failure_shown = false;
  std::string trace;  // strace's log, attached runs only
};

bool CursorAt(PtyTerminal& t, int row, int col = 28) {
  return t.WaitFor([&] { return t.Cursor().row == row && t.Cursor().col == col; });
}

bool Key(PtyTerminal& t, const char* key, int row) {
  t.SendKey(key);
  return CursorAt(t, row);
}

// Runs the row once. `trace_log` set: strace attached before the operation's key.
RunResult RunRow(const Row& row, const fs::path& root, const std::string& inject, const fs::path& trace_log) {
  RunResult r;
  const fs::path game = root / "game";
  fs::create_directories(game);
  fs::copy_file(std::string(BRIMVALE_BINARY_DIR) + "/BRIMVALE.SLB", game / "BRIMVALE.SLB");
  // The screen library stays root's: it is only read.
  if (row.prepare) row.prepare(game);
  std::string program = (row.as_user ? kAsUser : std::string()) +
                        (row.trace_reads ? "strace -f -qq -y -e trace=read -o \"$O/reads\" " : "") + ShellWord(kBhSetup);
  std::string script = "O=" + ShellWord(root.string()) + "; D=\"$O/game\"; " + row.mounts +
                       (row.mounts.empty() ? "" : " && ") + "cd \"$D\" && stty -g >\"$O/stty_before\" && { " +
                       program + " 2>\"$O/stderr\"; echo $? >\"$O/status\"; stty -g >\"$O/stty_after\"; }";
  std::vector<std::string> argv = {"/bin/sh", "-c", script};
  if (!row.mounts.empty()) argv = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script};
  PtyTerminal t;
  std::string error;
  if (!t.Start({.argv = argv, .term = "xterm-256color", .cwd = root.string(), .env = {"ASAN_OPTIONS=detect_leaks=0"}},
               error)) {
    ADD_FAILURE() << error;
    return r;
  }
  r.started = true;
  pid_t pid = -1;
  t.WaitFor([&] { return (pid = Descendant(t.Pid(), "bh_setup")) > 0; });
  EXPECT_GT(pid, 0) << "bh_setup did not start";
  if (row.startup) {
    row.startup(t);
  } else {
    EXPECT_TRUE(CursorAt(t, 2)) << t.ScreenText();
  }
  Tracer tracer;
  auto attach = [&] {
    if (!trace_log.empty()) {
      EXPECT_TRUE(tracer.Attach(pid, trace_log, inject)) << "strace did not attach";
    }
  };
  auto wait_end = [&](const std::function<bool()>& success) {
    t.WaitFor([&] { return success() || !Alive(pid); }, 10000);
  };
  auto leave_without_saving = [&] {
    t.SendKey("Escape");
    if (t.WaitForText(18, 5, "Leave setup?")) t.SendBytes("N");
  };
  switch (row.op) {
    case Op::kSave: {
      t.SendBytes("new value");
      EXPECT_TRUE(t.WaitForText(2, 28, "new value")) << t.ScreenText();
      if (row.edits) row.edits(t);
      t.SendKey("Escape");
      EXPECT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
      attach();
      t.SendBytes("Y");
      wait_end([&] { return t.Text(21, 27, 27) == "Configuration file written."; });
      break;
    }
    case Op::kCreate:
    case Op::kNodeWrite: {
      for (int row_of : {16, 15, 14, 12}) EXPECT_TRUE(Key(t, "Up", row_of)) << t.ScreenText();
      if (row.op == Op::kCreate) {
        t.SendKey("Enter");
        EXPECT_TRUE(t.WaitForScreenText("There is no DOORINFO.DAT yet in")) << t.ScreenText();
        attach();
        t.SendBytes("Y");
        wait_end([&] { return t.RowText(3).find("Node table  DOORINFO.DAT") != std::string::npos; });
        if (!Alive(pid)) break;
        r.success_shown = true;
      } else {
        t.SendKey("Enter");
        if (row.table_cannot_open) {
          r.failure_shown =
              t.WaitFor([&] { return t.RowText(21).find("The node table cannot be opened:") != std::string::npos; });
          EXPECT_TRUE(r.failure_shown) << t.ScreenText();
          leave_without_saving();
          break;
        }
        EXPECT_TRUE(t.WaitFor([&] { return t.RowText(3).find("Node table") != std::string::npos; }))
            << t.ScreenText();
        t.SendKey("End");
        EXPECT_TRUE(t.WaitFor([&] { return t.Text(15, 12, 3) == "250"; })) << t.ScreenText();
        t.SendKey("Enter");
        EXPECT_TRUE(t.WaitForText(18, 5, "Port")) << t.ScreenText();
        t.SendBytes("12");
        EXPECT_TRUE(t.WaitForText(15, 18, "12")) << t.ScreenText();
        attach();
        t.SendKey("Escape");
        wait_end([&] { return t.Text(18, 5, 10) == "Node table"; });
        if (!Alive(pid)) break;
        t.WaitQuiet(150);
        r.failure_shown = t.ScreenText().find("Node 250 not saved") != std::string::npos;
        r.success_shown = !r.failure_shown;
      }
      t.SendKey("Escape");
      EXPECT_TRUE(CursorAt(t, 12)) << t.ScreenText();
      leave_without_saving();
      break;
    }
  }
  const setup_testing::ExitResult exit = t.WaitExit(10000);
  EXPECT_TRUE(exit.exited) << t.ScreenText();
  if (!trace_log.empty()) r.trace = tracer.Finish();
  const std::string status = Read(root / "status");
  r.status = status.empty() ? -1 : std::atoi(status.c_str());
  r.killed = r.status == 128 + SIGKILL;
  r.stderr_text = Read(root / "stderr");
  r.stty_same = !Read(root / "stty_before").empty() && Read(root / "stty_before") == Read(root / "stty_after");
  if (row.op == Op::kSave) {
    r.success_shown = t.Output().find("Configuration file written.") != std::string::npos;
    r.failure_shown = r.stderr_text.find("bh_setup: configuration not saved: ") != std::string::npos;
  }
  if (row.op == Op::kCreate) r.failure_shown = r.stderr_text.find("bh_setup: node table not created: ") != std::string::npos;
  return r;
}

// Temporary files of the program's saves left in the folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string n = entry.path().filename();
    if (n.rfind(".BRIMVALE.CFG.", 0) == 0 || n.rfind(".DOORINFO.DAT.", 0) == 0) out.push_back(n);
  }
  return out;
}

std::string Shown(const std::optional<std::string>& bytes) {
  if (!bytes) return "(no file)";
  std::string out;
  for (char c : bytes->substr(0, 60)) out += (c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c));
  return out + (bytes->size() > 60 ? "... (" + std::to_string(bytes->size()) + " bytes)" : "");
}

// The one checker of every run.
void Check(const Row& row, const fs::path& root, const RunResult& r) {
  ASSERT_TRUE(r.started);
  const fs::path target = root / row.target;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(target, ec);
  const bool huge = !ec && size > (1u << 20);
  const std::optional<std::string> now = huge ? std::optional<std::string>("(huge)") : ReadFileBytes(target);
  const bool is_old = now == row.old_bytes, is_new = now == row.new_bytes;
  EXPECT_TRUE(is_old || is_new) << "neither old nor new: " << Shown(now);
  const fs::path folder = fs::canonical(target.parent_path());
  if (r.killed) {
    // A save killed half way leaves at most its temporary file, which the next save removes.
    EXPECT_LE(Temporaries(folder).size(), 1u);
    if (row.op != Op::kNodeWrite) {
      const std::string again = (row.as_user ? kAsUser : std::string()) + ShellWord(kProbe) + " " +
                                ShellWord(folder.string()) + (row.op == Op::kCreate ? " --node-table" : "") +
                                " >/dev/null 2>&1";
      EXPECT_EQ(Shell(row.mounts.empty() ? again : "true"), 0) << "the next save failed after the kill";
      if (row.mounts.empty()) {
        EXPECT_TRUE(Temporaries(folder).empty()) << "the next save left the killed one's temporary file";
        EXPECT_EQ(ReadFileBytes(target), row.new_bytes) << "the next save did not write the file";
      }
    }
    return;
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.failure_shown, is_old && !is_new) << "a failure must be told exactly when the old file remains";
  EXPECT_FALSE(r.failure_shown && r.success_shown) << "a success message after a failure";
  EXPECT_TRUE(r.stty_same) << "the terminal was not given back as it was";
  EXPECT_TRUE(Temporaries(folder).empty()) << "a temporary file was left";
  // Standard error holds nothing but the failure line and warnings about a change made.
  std::istringstream lines(r.stderr_text);
  std::string line;
  int failures = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("bh_setup: warning: ", 0) == 0) {
      EXPECT_NE(line.find("but its folder could not be flushed"), std::string::npos) << line;
      EXPECT_TRUE(is_new) << "a warning about a change that was not made";
    } else {
      EXPECT_TRUE(line.rfind("bh_setup: configuration not saved: ", 0) == 0 ||
                  line.rfind("bh_setup: node table not created: ", 0) == 0)
          << line;
      ++failures;
    }
  }
  EXPECT_LE(failures, 1);
  if (row.more) row.more(root);
}

void RunAndCheck(const Row& row, const std::string& inject = "") {
  SCOPED_TRACE(row.name + (inject.empty() ? "" : " / " + inject));
  TempFolder root("setup_faults");
  const fs::path log = inject.empty() ? fs::path() : root.path() / "trace";
  const RunResult r = RunRow(row, root.path(), inject, log);
  if (!inject.empty()) {
    // The fault landed on a call of the game's files, not somewhere else.
    std::istringstream in(r.trace);
    std::string line, last_call, hit;
    while (std::getline(in, line)) {
      if (line.find("(INJECTED)") != std::string::npos) hit = line;
      if (line.find("+++ killed by SIGKILL") != std::string::npos) hit = last_call;
      if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') last_call = line;
    }
    EXPECT_NE(hit.find(fs::canonical(root.path() / "game").string()), std::string::npos)
        << "the fault landed elsewhere: " << hit;
  }
  Check(row, root.path(), r);
  Say("[ faults   ]   " + row.name + (inject.empty() ? "" : " / " + inject) + ": " +
      (r.killed ? "killed" : r.failure_shown ? "failure told" : "done"));
}

// The error each kind of call fails with.
std::string ErrorFor(const std::string& call) {
  static const std::map<std::string, std::string> errors = {
      {"openat", "EACCES"}, {"write", "ENOSPC"}, {"pwrite64", "ENOSPC"}, {"lseek", "EINVAL"},
      {"fsync", "EIO"},     {"fdatasync", "EIO"}, {"fchmod", "EPERM"},   {"fchown", "EPERM"},
      {"ftruncate", "EIO"}, {"rename", "EXDEV"},  {"renameat", "EXDEV"}, {"renameat2", "EXDEV"},
      {"unlink", "EIO"},    {"unlinkat", "EIO"},  {"close", "EIO"},      {"flock", "ENOLCK"},
      {"getdents64", "EIO"}, {"read", "EIO"},       {"newfstatat", "EIO"},
  };
  auto it = errors.find(call);
  return it == errors.end() ? "" : it->second;
}

struct Call {
  std::string name;
  int n;
};

// The file-changing calls on the game folder's files in a clean attached run, each with its
// number among the calls of its kind since strace attached, up to the first picture the
// program shows after the operation.
std::vector<Call> GameCalls(const std::string& trace, const fs::path& game) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  const std::regex call_re("^([a-z0-9_]+)\\(");
  const std::string folder_fd = "<" + game.string() + ">)";
  std::istringstream in(trace);
  std::string line;
  bool first = true, folder_flushed = false;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, call_re)) continue;
    const std::string name = m[1];
    // The call strace found waiting is not one strace counts.
    if (first) {
      first = false;
      continue;
    }
    const int n = ++seen[name];
    if (name == "write" && line.find("</dev/pts/") != std::string::npos) break;  // the next picture
    // A replace ends with the flush of the folder and its close.
    if (folder_flushed && name == "close") {
      calls.push_back({name, n});
      break;
    }
    if (name == "fsync" && line.find(folder_fd) != std::string::npos) folder_flushed = true;
    if (line.find(game.string()) == std::string::npos || line.find("BRIMVALE.SLB") != std::string::npos) continue;
    if (ErrorFor(name).empty() || name == "read") continue;
    // Of the stat calls only those on an open file (the checks of what was opened).
    if (name == "newfstatat" && line.find("AT_EMPTY_PATH") == std::string::npos) continue;
    calls.push_back({name, n});
  }
  return calls;
}

// Every file-changing call of the row's operation, failed and then killed.
void Matrix(const Row& base, int& runs) {
  TempFolder root("setup_faults_clean");
  const RunResult clean = RunRow(base, root.path(), "", root.path() / "trace");
  ASSERT_FALSE(clean.trace.empty());
  Check(base, root.path(), clean);
  ASSERT_TRUE(!clean.failure_shown) << "the clean run failed: " << clean.stderr_text;
  const std::vector<Call> calls = GameCalls(clean.trace, fs::canonical(root.path() / "game"));
  ASSERT_GE(calls.size(), 2u) << clean.trace;
  std::string listed = "[ faults   ] " + base.name + " calls:";
  for (const Call& c : calls) listed += " " + c.name + "#" + std::to_string(c.n);
  Say(listed);
  std::vector<std::string> injections;
  for (const Call& c : calls) {
    const std::string when = ":when=" + std::to_string(c.n);
    injections.push_back(c.name + ":error=" + ErrorFor(c.name) + when);
    injections.push_back(c.name + ":signal=KILL" + when);
  }
  RunEach(injections.size(), [&](std::size_t i) { RunAndCheck(base, injections[i]); });
  runs += static_cast<int>(injections.size());
}

bool Ready() {
  return geteuid() == 0 && Shell("strace -o /dev/null true >/dev/null 2>&1") == 0 &&
         Shell("unshare -m true >/dev/null 2>&1") == 0 && Shell("setpriv --reuid=1234 true >/dev/null 2>&1") == 0;
}

#define REQUIRE_ROOT_AND_STRACE() \
  if (!Ready()) GTEST_SKIP() << "needs root, strace, unshare -m and setpriv (other users, mounts, fault injection)"

Row SaveRow(std::string name) {
  Row row;
  row.name = std::move(name);
  row.op = Op::kSave;
  row.prepare = [](const fs::path& game) { WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig); };
  row.target = "game/BRIMVALE.CFG";
  row.old_bytes = kOldConfig;
  row.new_bytes = kNewConfig;
  return row;
}

Row CreateRow(std::string name) {
  Row row;
  row.name = std::move(name);
  row.op = Op::kCreate;
  row.prepare = [](const fs::path& game) { WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig); };
  row.target = "game/DOORINFO.DAT";
  row.old_bytes = std::nullopt;
  row.new_bytes = DefaultTable();
  return row;
}

Row NodeWriteRow(std::string name) {
  Row row;
  row.name = std::move(name);
  row.op = Op::kNodeWrite;
  row.prepare = [](const fs::path& game) {
    WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig);
    WriteFileBytes(game / "DOORINFO.DAT", ShortTable());
  };
  row.target = "game/DOORINFO.DAT";
  row.old_bytes = ShortTable();
  row.new_bytes = ShortTableWithNode250();
  return row;
}

// Answers a start-up note whose first line is `first`.
std::function<void(PtyTerminal&)> AnswerStartupNote(const std::string& first) {
  return [first](PtyTerminal& t) {
    EXPECT_TRUE(t.WaitFor([&] { return t.RowText(20).find(first) != std::string::npos; })) << t.ScreenText();
    EXPECT_EQ(t.Cell(20, 40).bg, 1);  // red
    EXPECT_NE(t.RowText(22).find("Press any key"), std::string::npos);
    t.SendBytes("x");
    EXPECT_TRUE(CursorAt(t, 2)) << t.ScreenText();
    EXPECT_EQ(t.RowText(20).find(first), std::string::npos);
  };
}

// ---- the matrices ------------------------------------------------------------------------

TEST(SetupFaults, SavingTheConfiguration) {
  REQUIRE_ROOT_AND_STRACE();
  int runs = 0;
  Matrix(SaveRow("save"), runs);
  std::cout << "[ faults   ] save: " << runs << " injected runs checked\n";
}

TEST(SetupFaults, SavingInPlaceInAFolderTheUserMayNotWrite) {
  REQUIRE_ROOT_AND_STRACE();
  Row row = SaveRow("save in place");
  row.as_user = true;
  row.prepare = [](const fs::path& game) {
    WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig, 0640);
    ASSERT_EQ(::chown((game / "BRIMVALE.CFG").c_str(), 1234, 1234), 0);
    ::chmod(game.c_str(), 0755);
  };
  int runs = 0;
  Matrix(row, runs);
  std::cout << "[ faults   ] save in place: " << runs << " injected runs checked\n";
}

TEST(SetupFaults, CreatingTheNodeTable) {
  REQUIRE_ROOT_AND_STRACE();
  int runs = 0;
  Matrix(CreateRow("create"), runs);
  std::cout << "[ faults   ] create: " << runs << " injected runs checked\n";
}

TEST(SetupFaults, WritingOneNode) {
  REQUIRE_ROOT_AND_STRACE();
  int runs = 0;
  Matrix(NodeWriteRow("node write"), runs);
  std::cout << "[ faults   ] node write: " << runs << " injected runs checked\n";
}

// ---- the game folders sysops have ---------------------------------------------------------

TEST(SetupFaults, RealGameFolders) {
  REQUIRE_ROOT_AND_STRACE();
  std::vector<std::pair<Row, std::string>> rows;  // and the injection

  for (const auto& [what, end] : std::vector<std::pair<std::string, std::string>>{{"LF", "\n"}, {"CR", "\r"}}) {
    Row row = SaveRow("configuration with " + what + " line ends");
    std::string unix_file;
    for (const char* line : {"old value", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "", "", "Hi", "WCNODEID", "", "5", "30", "7"})
      unix_file += std::string(line) + end;
    row.prepare = [unix_file](const fs::path& game) { WriteFileBytes(game / "BRIMVALE.CFG", unix_file); };
    row.old_bytes = unix_file;
    row.startup = [](PtyTerminal& t) {
      EXPECT_TRUE(t.WaitForText(3, 28, "Sysop")) << t.ScreenText();
      EXPECT_TRUE(t.WaitForText(6, 28, "Wildcat")) << t.ScreenText();
      EXPECT_TRUE(t.WaitForText(16, 28, "7")) << t.ScreenText();
      EXPECT_TRUE(CursorAt(t, 2));
    };
    rows.push_back({row, ""});
  }

  {
    // Typed, it is left like any other setting; Y at the exit question goes back to it.
    Row row = SaveRow("setting 7 typed as LOG");
    row.edits = [](PtyTerminal& t) {
      for (int r = 3; r <= 8; ++r) EXPECT_TRUE(Key(t, "Down", r)) << t.ScreenText();
      t.SendBytes("log");
      EXPECT_TRUE(t.WaitForText(8, 28, "LOG")) << t.ScreenText();
      EXPECT_TRUE(Key(t, "Enter", 9)) << t.ScreenText();
      EXPECT_EQ(t.ScreenText().find("Setting 7 cannot"), std::string::npos);
      t.SendKey("Escape");
      EXPECT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
      t.SendBytes("Y");
      EXPECT_TRUE(t.WaitForScreenText("Setting 7 cannot be LOG or NOLOG")) << t.ScreenText();
      EXPECT_TRUE(CursorAt(t, 8));
      t.SendBytes("SCORES.TXT");
      EXPECT_TRUE(t.WaitForText(8, 28, "SCORES.TXT")) << t.ScreenText();
      EXPECT_TRUE(Key(t, "Enter", 9)) << t.ScreenText();
      EXPECT_EQ(t.ScreenText().find("Setting 7 cannot"), std::string::npos);
    };
    row.new_bytes = CrLfLines(
        {"new value", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "SCORES.TXT", "SCORES.", "Hi", "WCNODEID", "", "5", "30", "7"});
    rows.push_back({row, ""});
  }

  {
    // An older file whose eighth line (setting 7) is LOG: Y goes to setting 7 first.
    Row row = SaveRow("older file with setting 7 of LOG");
    const std::string older =
        CrLfLines({"o1", "Y", "old value", "Sysop", "DOOR.SYS", "o6", "LOG", "log", "o9", "Wildcat", "Hi", "5", "30", "7"});
    row.prepare = [older](const fs::path& game) { WriteFileBytes(game / "BRIMVALE.CFG", older); };
    row.old_bytes = older;
    row.edits = [](PtyTerminal& t) {
      t.SendKey("Escape");
      EXPECT_TRUE(t.WaitForText(18, 5, "Leave setup?")) << t.ScreenText();
      t.SendBytes("Y");
      EXPECT_TRUE(t.WaitForScreenText("Setting 7 cannot be LOG or NOLOG")) << t.ScreenText();
      EXPECT_TRUE(CursorAt(t, 8));
      t.SendBytes("SCORES.TXT");
      EXPECT_TRUE(t.WaitForText(8, 28, "SCORES.TXT")) << t.ScreenText();
      EXPECT_TRUE(Key(t, "Enter", 9)) << t.ScreenText();
    };
    row.new_bytes = CrLfLines(
        {"new value", "Sysop", "Y", "LOG", "Wildcat", "DOOR.SYS", "SCORES.TXT", "O9", "Hi", "", "", "5", "30", "7"});
    rows.push_back({row, ""});
  }

  {
    Row row = SaveRow("folder the user may not write, writable file: saved in place");
    row.as_user = true;
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig, 0640);
      ASSERT_EQ(::chown((game / "BRIMVALE.CFG").c_str(), 1234, 1234), 0);
    };
    row.more = [](const fs::path& root) {
      struct stat st {};
      ::stat((root / "game/BRIMVALE.CFG").c_str(), &st);
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    };
    rows.push_back({row, ""});
  }

  {
    Row row = SaveRow("folder the user may not write, no file");
    row.as_user = true;
    row.prepare = nullptr;
    row.old_bytes = std::nullopt;
    row.startup = [](PtyTerminal& t) {
      EXPECT_TRUE(t.WaitForText(20, 16, " Configuration File Not Found, Editing New File ", 8000)) << t.ScreenText();
      AnswerStartupNote("BRIMVALE.CFG cannot be created:")(t);
    };
    row.more = [](const fs::path& root) {
      EXPECT_EQ(Read(root / "stderr"), "bh_setup: configuration not saved: cannot create a file in the folder " +
                                           fs::canonical(root / "game").string() + ": Permission denied\n");
    };
    rows.push_back({row, ""});
  }

  {
    Row row = SaveRow("configuration the user may not read");
    row.as_user = true;
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig, 0600);
      ::chmod(game.c_str(), 0777);
    };
    row.startup = AnswerStartupNote("BRIMVALE.CFG cannot be read: Permission denied");
    row.more = [](const fs::path& root) {
      EXPECT_EQ(Read(root / "stderr"), "bh_setup: configuration not saved: BRIMVALE.CFG: Permission denied\n");
    };
    rows.push_back({row, ""});
  }

  {
    // Only the folder's flush fails, after the rename: the change is in place and said so.
    Row row = SaveRow("folder flush fails after the rename");
    row.more = [](const fs::path& root) {
      EXPECT_EQ(Read(root / "stderr"),
                "bh_setup: warning: BRIMVALE.CFG was saved, but its folder could not be flushed to disk "
                "(Input/output error)\n");
    };
    rows.push_back({row, "fsync:error=EIO:when=2"});
    Row create = CreateRow("folder flush fails after the node table's rename");
    create.more = [](const fs::path& root) {
      EXPECT_EQ(Read(root / "stderr"),
                "bh_setup: warning: DOORINFO.DAT was saved, but its folder could not be flushed to disk "
                "(Input/output error)\n");
    };
    rows.push_back({create, "fsync:error=EIO:when=2"});
  }

  {
    Row row = NodeWriteRow("full disk past the end of a short table");
    row.mounts = "mount -t tmpfs -o size=64k tmpfs \"$D\" && cp \"$O/BRIMVALE.SLB\" \"$O/BRIMVALE.CFG\" "
                 "\"$O/DOORINFO.DAT\" \"$D/\" && { dd if=/dev/zero of=\"$D/FILL\" bs=1k count=256 2>/dev/null; true; } "
                 "&& trap 'cp \"$D/DOORINFO.DAT\" \"$O/after\"' EXIT";
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "../BRIMVALE.CFG", kOldConfig);
      WriteFileBytes(game / "../DOORINFO.DAT", ShortTable());
      fs::copy_file(game / "BRIMVALE.SLB", game / "../BRIMVALE.SLB");
    };
    row.target = "after";
    row.more = [](const fs::path& root) { EXPECT_EQ(fs::file_size(root / "after"), 3u * 46u); };
    rows.push_back({row, ""});
  }

  {
    // A link another user planted in a folder root runs the program in: not followed.
    Row row = SaveRow("BRIMVALE.CFG a link owned by another user");
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "../victim", "root only\r\n", 0600);
      fs::create_symlink("../victim", game / "BRIMVALE.CFG");
      ASSERT_EQ(::lchown((game / "BRIMVALE.CFG").c_str(), 1234, 1234), 0);
    };
    row.target = "victim";
    row.old_bytes = "root only\r\n";
    row.new_bytes = "never";
    row.startup = AnswerStartupNote("BRIMVALE.CFG cannot be read: Link owned by another user, not followed");
    row.more = [](const fs::path& root) { EXPECT_TRUE(fs::is_symlink(root / "game/BRIMVALE.CFG")); };
    rows.push_back({row, ""});

    Row own = SaveRow("BRIMVALE.CFG a link owned by the user");
    own.prepare = [](const fs::path& game) {
      fs::create_directories(game / "../shared");
      WriteFileBytes(game / "../shared/brimvale.cfg", kOldConfig, 0640);
      fs::create_symlink("../shared/brimvale.cfg", game / "BRIMVALE.CFG");
    };
    own.target = "shared/brimvale.cfg";
    own.more = [](const fs::path& root) { EXPECT_TRUE(fs::is_symlink(root / "game/BRIMVALE.CFG")); };
    rows.push_back({own, ""});

    Row table = NodeWriteRow("DOORINFO.DAT a link owned by another user");
    table.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig);
      WriteFileBytes(game / "../victim", ShortTable(), 0600);
      fs::create_symlink("../victim", game / "DOORINFO.DAT");
      ASSERT_EQ(::lchown((game / "DOORINFO.DAT").c_str(), 1234, 1234), 0);
    };
    table.target = "victim";
    table.table_cannot_open = true;
    rows.push_back({table, ""});

    Row own_table = NodeWriteRow("DOORINFO.DAT a link owned by the user");
    own_table.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig);
      fs::create_directories(game / "../shared");
      WriteFileBytes(game / "../shared/doorinfo.dat", ShortTable());
      fs::create_symlink("../shared/doorinfo.dat", game / "DOORINFO.DAT");
    };
    own_table.target = "shared/doorinfo.dat";
    rows.push_back({own_table, ""});
  }

  {
    // 2 GiB without a line end after its first line: loaded at once, from a bounded read.
    Row row = SaveRow("huge configuration");
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", "old value\r\n");
      fs::resize_file(game / "BRIMVALE.CFG", std::uintmax_t{2} << 30);
    };
    row.old_bytes = "(huge)";
    row.new_bytes = CrLfLines({"new value", "", "", "NOLOG", "", "", "", "", "", "", "", "", "", ""});
    row.trace_reads = true;
    row.more = [](const fs::path& root) {
      std::istringstream reads(Read(root / "reads"));
      std::string line;
      long long bytes = 0;
      const std::regex result_re("^(?:[0-9]+ +)?read\\([0-9]+<[^>]*BRIMVALE\\.CFG>.*= ([0-9]+)$");
      while (std::getline(reads, line)) {
        std::smatch m;
        if (std::regex_search(line, m, result_re)) bytes += std::stoll(m[1]);
      }
      EXPECT_GT(bytes, 0);
      EXPECT_LT(bytes, 256 * 1024) << "the load read " << bytes << " bytes of a 2 GiB file";
    };
    rows.push_back({row, ""});
  }

  {
    // What a killed save left goes with the next save; a save still running keeps its file.
    Row row = SaveRow("leftovers of a killed save");
    row.prepare = [](const fs::path& game) {
      WriteFileBytes(game / "BRIMVALE.CFG", kOldConfig);
      WriteFileBytes(game / ".BRIMVALE.CFG.brimvale-k1ll3d00.tmp", "half", 0600);
    };
    row.more = [](const fs::path& root) { EXPECT_FALSE(fs::exists(root / "game/.BRIMVALE.CFG.brimvale-k1ll3d00.tmp")); };
    rows.push_back({row, ""});
  }

  RunEach(rows.size(), [&](std::size_t i) { RunAndCheck(rows[i].first, rows[i].second); });
  std::cout << "[ faults   ] real game folders: " << rows.size() << " runs checked\n";
}

}  // namespace
