// The real binary disturbed from outside as Linux disturbs a program: asked
// to end by a signal in the middle of a search, started with standard input
// closed, and held to a file-size limit. Each ends in order, the log keeping
// everything written before, in whole lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kHitLines = 100000;

// A search with many hits in many.hc, by default then an entry that waits
// for ever: a named pipe whose writer (the test) never writes. Whenever the
// signal comes, the search has not ended. With `Then::End` the list ends
// after many.hc and the search runs to its end.
class ManyHits {
 public:
  enum class Then { Wait, End };

  explicit ManyHits(Then then = Then::Wait) {
    std::string lines;
    for (int n = 1; n <= kHitLines; ++n) {
      lines += "  call(needle, " + std::to_string(n) + ");\r\n";
      hits_.push_back(match_line("needle", "many.hc", n));
    }
    dir_.write("many.hc", lines);
    if (then == Then::End) {
      dir_.write("progs.src", "many.hc\r\n");
      return;
    }
    dir_.write("progs.src", "many.hc\r\nwait.hc\r\n");
    EXPECT_EQ(mkfifo(dir_.at("wait.hc").c_str(), 0666), 0);
    writer_ = open(dir_.at("wait.hc").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(writer_, 0);
  }
  ~ManyHits() {
    if (writer_ >= 0) close(writer_);
  }

  const ScratchDir& dir() const { return dir_; }
  // The log of the whole search, undisturbed.
  std::string whole_log() const { return log_group("needle", hits_); }
  // Hits are being written: the log has grown past its first blocks.
  std::function<bool(int)> hits_being_written() const {
    std::string log = dir_.at("mirdax.txt");
    return [log](int) {
      std::error_code error;
      return fs::exists(log, error) && fs::file_size(log, error) > 4096;
    };
  }

 private:
  ScratchDir dir_;
  std::vector<std::string> hits_;
  int writer_ = -1;
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct StopCase {
  const char* name;
  int signal;
  bool terminal;
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, EndsInOrderWithTheLogInWholeLines) {
  ManyHits project;
  Disturbance disturbance;
  disturbance.terminal = GetParam().terminal;
  disturbance.signal = GetParam().signal;
  disturbance.when = project.hits_being_written();
  const RunResult run = run_mirdax_disturbed(project.dir().path(), "needle\r\n", disturbance);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, GetParam().signal);  // the parent sees the signal
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.left_raw);

  const std::string log = project.dir().read("mirdax.txt").value_or("");
  const std::string whole = project.whole_log();
  EXPECT_GT(log.size(), log_header("needle").size());
  EXPECT_LT(log.size(), whole.size());
  EXPECT_EQ(whole.substr(0, log.size()), log) << "the log is not a prefix of the whole log";
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "the log ends inside a line";
  EXPECT_EQ(project.dir().read("ents.txt"), "");

  // Standard output was written out: it shows every hit the log holds, and
  // at most the one that was shown but not yet logged.
  const size_t logged = count_of(log, "Found \"needle\"");
  const size_t shown = count_of(run.out, "Found \"needle\"");
  EXPECT_GE(shown, logged);
  EXPECT_LE(shown, logged + 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{"TermWithoutTerminal", SIGTERM, false},
                                           StopCase{"TermWithTerminal", SIGTERM, true},
                                           StopCase{"HangUpWithTerminal", SIGHUP, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Two signals in the middle of a search, the second as soon as the first
// was taken, so that it comes while the ending runs. One of another kind
// (the SIGHUP that a session's manager sends after SIGTERM, the SIGCONT of
// a service manager) lets the ending run on: the log ends with a whole
// line, and the parent sees the first. A second of the same kind ends the
// program at once: the log is then only some first part of the whole. The
// terminal's settings are as before in every case.
struct PairCase {
  const char* name;
  int first;
  int second;
  bool at_once;
};

class SignalPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(SignalPair, EndsAsTheFirstAsksUnlessTheSecondIsOfItsKind) {
  const PairCase& pair = GetParam();
  ManyHits project;
  Disturbance disturbance;
  disturbance.terminal = true;
  disturbance.signal = pair.first;
  disturbance.then_signals = {pair.second};
  disturbance.when = project.hits_being_written();
  const RunResult run = run_mirdax_disturbed(project.dir().path(), "needle\r\n", disturbance);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, pair.first);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.settings_kept);
  EXPECT_FALSE(run.left_raw);
  if (!pair.at_once) {
    // The terminal's reset reached it (after a hang-up too, where it is
    // tried once, and the terminal, read all the while, has room for it):
    // the cursor, hidden while the search ran, is shown again.
    const size_t shown = run.terminal.rfind("\x1b[?25h");
    EXPECT_NE(shown, std::string::npos);
    EXPECT_GT(shown, run.terminal.rfind("\x1b[?25l"));
  }

  const std::string log = project.dir().read("mirdax.txt").value_or("");
  const std::string whole = project.whole_log();
  EXPECT_GT(log.size(), log_header("needle").size());
  EXPECT_LT(log.size(), whole.size());
  EXPECT_EQ(whole.substr(0, log.size()), log) << "the log is not a prefix of the whole log";
  if (!pair.at_once) {
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "the log ends inside a line";
    EXPECT_EQ(project.dir().read("ents.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalPair,
                         ::testing::Values(PairCase{"TermThenHangUp", SIGTERM, SIGHUP, false},
                                           PairCase{"HangUpThenTerm", SIGHUP, SIGTERM, false},
                                           PairCase{"TermThenQuit", SIGTERM, SIGQUIT, false},
                                           PairCase{"TermThenContinue", SIGTERM, SIGCONT, false},
                                           PairCase{"HangUpThenContinue", SIGHUP, SIGCONT, false},
                                           PairCase{"TermThenTerm", SIGTERM, SIGTERM, true},
                                           PairCase{"HangUpThenHangUp", SIGHUP, SIGHUP, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Whether process `pid` sleeps in a write to its descriptor `fd`.
bool sleeps_in_write_to(int pid, int fd) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd_text;
  return call >> number >> fd_text && number == SYS_write && std::stol(fd_text, nullptr, 16) == fd;
}

// The ending waits on standard output, a pipe that nobody reads, and the
// terminal takes nothing either: a second SIGTERM still ends the program at
// once, the terminal's settings put back.
TEST(SecondSignalWhileTheEndingWaits, EndsAtOnceWithoutWaitingOnTheTerminal) {
  if (!std::ifstream("/proc/self/syscall")) {
    GTEST_SKIP() << "this kernel does not show what call a process sleeps in";
  }
  ManyHits project;
  Disturbance disturbance;
  disturbance.terminal = true;
  disturbance.output_unread = true;
  disturbance.terminal_stalls_at_signal = true;
  disturbance.signal = SIGTERM;
  disturbance.then_signals = {SIGTERM};
  disturbance.when = [](int pid) { return sleeps_in_write_to(pid, 1); };
  const RunResult run = run_mirdax_disturbed(project.dir().path(), "needle\r\n", disturbance);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_TRUE(run.settings_kept);
  const std::string log = project.dir().read("mirdax.txt").value_or("");
  EXPECT_EQ(project.whole_log().substr(0, log.size()), log);
}

// Ctrl-Break is a key: with the replies redirected no key is read from the
// keyboard, so SIGINT from outside in the middle of a search changes nothing.
TEST(InterruptSignal, WithRedirectedInputHasNoEffect) {
  for (bool terminal : {false, true}) {
    const ManyHits project(ManyHits::Then::End);
    Disturbance disturbance;
    disturbance.terminal = terminal;
    disturbance.signal = SIGINT;
    disturbance.when = project.hits_being_written();
    const RunResult run =
        run_mirdax_disturbed(project.dir().path(), "needle\r\nn\r\n", disturbance);
    ASSERT_FALSE(run.timed_out) << terminal;
    EXPECT_TRUE(run.exited) << terminal;
    EXPECT_EQ(run.exit_status, 0) << terminal;
    EXPECT_EQ(run.out.find("*Break*"), std::string::npos) << terminal;
    EXPECT_EQ(project.dir().read("mirdax.txt"), project.whole_log()) << terminal;
  }
}

// As the first process of a process namespace of its own (a container's),
// whose signals with their default action do not end it: the same orderly
// end, and then the exit status 128 + the signal's number.
TEST(StopSignalAsFirstProcess, EndsInOrderWith128PlusTheSignal) {
  ManyHits project;
  Disturbance disturbance;
  disturbance.launcher = {"unshare", "--pid", "--fork"};
  disturbance.signal = SIGTERM;
  disturbance.when = project.hits_being_written();
  const RunResult run = run_mirdax_disturbed(project.dir().path(), "needle\r\n", disturbance);
  if (run.exited && run.exit_status != 128 + SIGTERM &&
      run.err.find("unshare") != std::string::npos) {
    GTEST_SKIP() << "no process namespace can be made here: " << run.err;
  }
  ASSERT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 128 + SIGTERM);
  const std::string log = project.dir().read("mirdax.txt").value_or("");
  EXPECT_GT(log.size(), log_header("needle").size());
  EXPECT_EQ(project.whole_log().substr(0, log.size()), log);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// The screen is the terminal, and the terminal takes nothing (its reader has
// stopped): the program, stuck in its first write to it, still ends in
// order, without waiting on the terminal for ever.
TEST(StopSignalAtAStalledTerminal, EndsWithoutWaitingOnIt) {
  if (!std::ifstream("/proc/self/syscall")) {
    GTEST_SKIP() << "this kernel does not show what call a process sleeps in";
  }
  ScratchDir dir;
  dir.write("progs.src", "main.hc\r\n");
  Disturbance disturbance;
  disturbance.terminal = true;
  disturbance.terminal_stalls = true;
  disturbance.signal = SIGTERM;
  disturbance.when = [](int pid) {  // it sleeps in a write to the terminal
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd_text;
    if (!(call >> number >> fd_text) || number != SYS_write) return false;
    std::error_code error;
    const fs::path fd =
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(std::stol(fd_text, nullptr, 16));
    const std::string target = fs::read_symlink(fd, error).string();
    return target == "/dev/tty" || target.rfind("/dev/pts/", 0) == 0;
  };
  const RunResult run = run_mirdax_disturbed(dir.path(), "needle\r\n", disturbance);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_FALSE(run.left_raw);
  // Stalled at its first drawing, the search has not begun.
  EXPECT_FALSE(dir.exists("mirdax.txt"));
}

// A device that never ends and never waits: the stop is seen at its reads.
TEST(StopSignalAtDevice, EndsAnEndlessDeviceEntry) {
  ScratchDir dir;
  fs::create_symlink("/dev/zero", dir.at("zero.hc"));
  dir.write("progs.src", "zero.hc\r\n");
  Disturbance disturbance;
  disturbance.signal = SIGTERM;
  disturbance.when = [](int pid) {  // the device is open: the search is reading it
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == "/dev/zero") return true;
    }
    return false;
  };
  const RunResult run = run_mirdax_disturbed(dir.path(), "x\r\n", disturbance);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("x"));
  EXPECT_EQ(dir.read("ents.txt"), "");
}

// Started with standard input closed: input that has run out, at once.
TEST(ClosedStandardInput, IsInputPastEndOfFile) {
  ScratchDir dir;
  dir.write("progs.src", "main.hc\r\n");
  Disturbance disturbance;
  disturbance.close_input = true;
  const RunResult run = run_mirdax_disturbed(dir.path(), "", disturbance);
  ASSERT_TRUE(ended_cleanly(run));
  EXPECT_TRUE(is_report_after(run.out, "Search for:", "Input past end of file"));
}

// The file-size limit stops the log's growth: the write that passes it comes
// back short, which is a full disk, and every block before it is kept.
TEST(FileSizeLimit, IsDiskFullWithTheLogKeptUpToTheLimit) {
  constexpr long limit = 2048;
  ManyHits project;
  Disturbance disturbance;
  disturbance.file_size_limit = limit;
  const RunResult run = run_mirdax_disturbed(project.dir().path(), "needle\r\n", disturbance);
  ASSERT_TRUE(ended_cleanly(run));
  const std::string log = project.dir().read("mirdax.txt").value_or("");
  EXPECT_EQ(log, project.whole_log().substr(0, limit));
  const size_t report = run.out.rfind("\r\nDisk full in module MIRDAX   at address ");
  ASSERT_NE(report, std::string::npos);
  EXPECT_TRUE(is_report_after(run.out, run.out.substr(0, report), "Disk full"));
}

// A build of the program whose allocations fail after a chosen count: the
// failure is an orderly end, never an abort. At the first allocation it is
// the start-up failure; in the middle of a search the report of error 7,
// after everything before it reached the log and standard output.
class OutOfMemory : public ::testing::Test {
 protected:
  OutOfMemory() {
    std::string list;
    for (int n = 1; n <= kFiles; ++n) {
      const std::string name = "f" + std::to_string(1000 + n) + ".hc";
      dir_.write(name, "int a;\r\nneedle();\r\n");
      list += name + "\r\n";
      hits_.push_back(match_line("needle", name, 2));
    }
    dir_.write("progs.src", list);
  }
  RunResult run_failing_after(std::optional<long> count) {
    Disturbance disturbance;
    disturbance.binary = MIRDAX_FAILING_ALLOCATIONS_BINARY;
    if (count) {
      disturbance.environment.push_back("MIRDAX_FAIL_ALLOCATIONS_AFTER=" + std::to_string(*count));
    } else {
      disturbance.environment.push_back("MIRDAX_REPORT_ALLOCATIONS=1");
    }
    return run_mirdax_disturbed(dir_.path(), "needle\r\nn\r\n", disturbance);
  }

  static constexpr int kFiles = 200;
  ScratchDir dir_;
  std::vector<std::string> hits_;
};

TEST_F(OutOfMemory, AtStartUpIsTheStartUpFailure) {
  const RunResult run = run_failing_after(0);
  ASSERT_TRUE(ended_cleanly(run));
  EXPECT_EQ(run.out, "\r\nOut of memory\r\n");
  EXPECT_FALSE(dir_.exists("mirdax.txt"));
}

TEST_F(OutOfMemory, InTheMiddleOfASearchIsErrorSevenWithTheLogKept) {
  const RunResult whole = run_failing_after(std::nullopt);
  ASSERT_EQ(whole.exit_status, 0);
  ASSERT_EQ(dir_.read("mirdax.txt"), log_group("needle", hits_));
  long total = 0;
  ASSERT_EQ(std::sscanf(whole.err.c_str(), "allocations %ld", &total), 1) << whole.err;
  fs::remove(dir_.at("mirdax.txt"));

  // Some way into the run, the search is among its files. A failed
  // allocation that has a fallback (a sort's buffer) ends nothing, and the
  // memory given back afterwards may fit the rest. How many allocations the
  // start of a search makes depends on the directories above the project
  // (listing a crowded /tmp makes many): the first count, going down from
  // the end of the run in sixteenths, whose run reports the failure after
  // the first hit is taken.
  const std::string whole_log = log_group("needle", hits_);
  RunResult run;
  size_t report = std::string::npos;
  std::string log;
  for (int sixteenths = 15; sixteenths >= 1; --sixteenths) {
    fs::remove(dir_.at("mirdax.txt"));
    run = run_failing_after(total * sixteenths / 16);
    ASSERT_TRUE(ended_cleanly(run));
    report = run.out.rfind("\r\nOut of memory in module");
    log = dir_.read("mirdax.txt").value_or("");
    if (report != std::string::npos && log.size() > log_header("needle").size()) break;
  }
  ASSERT_NE(report, std::string::npos) << run.out;
  EXPECT_TRUE(is_report_after(run.out, whole.out.substr(0, report), "Out of memory"));
  EXPECT_GT(log.size(), log_header("needle").size());
  EXPECT_LT(log.size(), whole_log.size());
  EXPECT_EQ(whole_log.substr(0, log.size()), log);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(dir_.read("ents.txt"), "");
}

}  // namespace
}  // namespace mirdax::e2e
