// Faults of the host, end to end: the real binary on small file systems made
// for the test, as an unprivileged user, and with its source changed under
// it. A tmpfs is mounted inside a private mount namespace (unshare -m), so a
// test that dies leaves nothing mounted. Mounting and changing users need
// the superuser: run by anyone else these tests are skipped, saying why.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

constexpr int hit_lines = 2000;  // about 60 KB of log: many blocks

const char* const not_root = "needs the superuser (mounts and other users); run as root to test";

// A project whose every source line is a hit, and the run without any fault.
class HostFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << not_root;
    std::string source;
    for (int n = 1; n <= hit_lines; ++n) source += "  printf(\"" + std::to_string(n) + "\");\r\n";
    stage.write("main.hc", source);
    stage.write("progs.src", "main.hc\r\n");
    ScratchDir plain;
    plain.write("main.hc", source);
    plain.write("progs.src", "main.hc\r\n");
    const RunResult run = run_mirdax(plain.path(), input);
    ASSERT_TRUE(ended_cleanly(run)) << run.err;
    undisturbed_log = plain.read("mirdax.txt").value_or("");
    undisturbed_out = run.out;
    ASSERT_GT(undisturbed_log.size(), 50000u);
  }

  // Runs the binary in a fresh tmpfs mounted with `options`, holding the
  // project; `setup` runs there first (sh). The log, if any, is copied out
  // to `kept` before the mount goes.
  RunResult run_on_tmpfs(const std::string& options, const std::string& setup,
                         const std::string& binary = MIRDAX_BINARY) {
    const std::string script =
        "set -e\n"
        "mount -t tmpfs -o " +
        options +
        " mirdax-test \"$1\"\n"
        "cp \"$2\"/main.hc \"$2\"/progs.src \"$1\"/\n"
        "[ ! -f \"$2\"/mirdax.txt ] || cp \"$2\"/mirdax.txt \"$1\"/\n"
        "cd \"$1\"\n" +
        setup +
        "\n"
        "set +e\n"
        "\"$3\"\n"
        "status=$?\n"
        "[ ! -f mirdax.txt ] || cp mirdax.txt \"$4\"/\n"
        "exit $status\n";
    return run_command(stage.path(),
                       {"unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                        mount_point.path(), stage.path(), binary, kept.path()},
                       input);
  }

  // The run ended in order with the report of `message`, after hits that
  // are the first ones of the undisturbed run.
  void expect_report_after_first_hits(const RunResult& run, const std::string& message) {
    ASSERT_TRUE(ended_cleanly(run)) << run.err;
    const std::string marker = "\r\n" + message + " in module MIRDAX";
    const size_t report = run.out.find(marker);
    ASSERT_NE(report, std::string::npos) << run.out.substr(0, 300);
    const std::string before = run.out.substr(0, report);
    EXPECT_EQ(undisturbed_out.compare(0, before.size(), before), 0) << "not the first hits";
    EXPECT_TRUE(is_report_after(run.out, before, message));
  }

  // The log holds the bytes of the undisturbed run's log up to some point.
  void expect_log_prefix(size_t shorter_than) {
    const std::string log = kept.read("mirdax.txt").value_or("");
    EXPECT_LT(log.size(), shorter_than);
    EXPECT_EQ(undisturbed_log.compare(0, log.size(), log), 0) << "not a prefix";
  }

  const std::string input = "printf\r\nn\r\n";
  ScratchDir stage;
  ScratchDir mount_point;
  ScratchDir kept;
  std::string undisturbed_log;
  std::string undisturbed_out;
};

// The file system fills while the log is being written: 8 KB are left.
TEST_F(HostFault, DiskFillingWhileTheLogIsWrittenIsDiskFull) {
  const RunResult run = run_on_tmpfs(
      "size=256k",
      "dd if=/dev/zero of=filler bs=4096 2>/dev/null || true\ntruncate -s -8192 filler");
  expect_report_after_first_hits(run, "Disk full");
  expect_log_prefix(undisturbed_log.size());
  EXPECT_GT(kept.read("mirdax.txt").value_or("").size(), 0u) << "nothing was written";
}

TEST_F(HostFault, NoRoomAtAllIsDiskFull) {
  const RunResult run =
      run_on_tmpfs("size=256k", "dd if=/dev/zero of=filler bs=4096 2>/dev/null || true");
  expect_report_after_first_hits(run, "Disk full");
  expect_log_prefix(1);
}

// A log of many times the gathered blocks fills the disk part-way: the
// same log and the same report as when every block is written at its own
// write-out, for several amounts of room left.
TEST_F(HostFault, DiskFillingUnderGatheredWritesIsDiskFullAsBlockByBlock) {
  std::string source;
  for (int n = 1; n <= 40000; ++n) source += "  printf(\"" + std::to_string(n) + "\");\r\n";
  stage.write("main.hc", source);
  for (const char* left : {"300000", "700123", "1048576"}) {
    SCOPED_TRACE(std::string("room left: ") + left);
    const std::string setup =
        "dd if=/dev/zero of=filler bs=4096 2>/dev/null || true\ntruncate -s -" + std::string(left) +
        " filler";
    const RunResult gathered = run_on_tmpfs("size=2m", setup);
    const std::string gathered_log = kept.read("mirdax.txt").value_or("");
    const RunResult block_by_block = run_on_tmpfs("size=2m", setup, MIRDAX_BLOCK_BY_BLOCK_BINARY);
    const std::string block_log = kept.read("mirdax.txt").value_or("");
    ASSERT_TRUE(ended_cleanly(gathered)) << gathered.err;
    ASSERT_TRUE(ended_cleanly(block_by_block)) << block_by_block.err;
    EXPECT_NE(block_by_block.out.find("\r\nDisk full in module MIRDAX"), std::string::npos);
    EXPECT_GT(block_log.size(), 250000u);
    EXPECT_EQ(gathered.out, block_by_block.out);
    EXPECT_EQ(gathered_log.size(), block_log.size());
    EXPECT_TRUE(gathered_log == block_log) << "the logs differ";
  }
}

// The file-size limit on the file system the tests run on (where the log
// is gathered when that is ext4 or xfs), past many gathered blocks: the
// same log and the same report as block by block.
TEST(FileSizeLimitUnderGatheredWrites, IsDiskFullAsBlockByBlock) {
  std::string source;
  for (int n = 1; n <= 40000; ++n) source += "  printf(\"" + std::to_string(n) + "\");\r\n";
  for (const long limit : {700123L, 512L * 1024}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    std::string logs[2];
    std::string outs[2];
    for (int i = 0; i < 2; ++i) {
      ScratchDir dir;
      dir.write("main.hc", source);
      dir.write("progs.src", "main.hc\r\n");
      Disturbance disturbance;
      disturbance.file_size_limit = limit;
      if (i == 1) disturbance.binary = MIRDAX_BLOCK_BY_BLOCK_BINARY;
      const RunResult run = run_mirdax_disturbed(dir.path(), "printf\r\nn\r\n", disturbance);
      ASSERT_TRUE(ended_cleanly(run)) << run.err;
      logs[i] = dir.read("mirdax.txt").value_or("");
      outs[i] = run.out;
    }
    EXPECT_EQ(logs[1].size(), static_cast<size_t>(limit));
    EXPECT_NE(outs[1].find("\r\nDisk full in module MIRDAX"), std::string::npos);
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_TRUE(logs[0] == logs[1]) << "the logs differ";
  }
}

// No free inode: the log cannot be made, as when DOS has no directory entry
// left.
TEST_F(HostFault, NoFreeInodeForTheLogIsTooManyFiles) {
  const RunResult run =
      run_on_tmpfs("size=1m,nr_inodes=16", "i=0\nwhile touch f$i 2>/dev/null; do i=$((i+1)); done");
  ASSERT_TRUE(ended_cleanly(run)) << run.err;
  EXPECT_TRUE(
      is_report_after(run.out, prompt_and_reply(kSearchPrompt, "printf"), "Too many files"));
  EXPECT_FALSE(kept.exists("mirdax.txt"));
}

// A read-only file system is a write-protected disk, whether the log is
// there already or has to be made.
TEST_F(HostFault, ReadOnlyMountIsPermissionDenied) {
  for (const bool log_exists : {false, true}) {
    SCOPED_TRACE(log_exists ? "log exists" : "no log yet");
    if (log_exists) stage.write("mirdax.txt", "earlier\r\n");
    const RunResult run = run_on_tmpfs("size=1m", "mount -o remount,ro \"$1\"");
    ASSERT_TRUE(ended_cleanly(run)) << run.err;
    EXPECT_TRUE(
        is_report_after(run.out, prompt_and_reply(kSearchPrompt, "printf"), "Permission denied"));
    EXPECT_EQ(kept.read("mirdax.txt"),
              log_exists ? std::optional<std::string>("earlier\r\n") : std::nullopt);
  }
}

// Permissions, as the unprivileged user "nobody": the project's directory
// is open to it, the file or the directory under test is not.
struct PermissionCase {
  const char* name;
  const char* locked;  // "" for the directory itself
  mode_t mode;
  bool log_made;  // the log exists beforehand (read-only)
  const char* before;
  const char* message;
};

class HostPermission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(HostPermission, RefusalIsReportedAndNothingIsChanged) {
  if (geteuid() != 0) GTEST_SKIP() << not_root;
  const PermissionCase& c = GetParam();
  ScratchDir dir;
  dir.write("main.hc", "  printf(\"x\");\r\n");
  dir.write("progs.src", "main.hc\r\n");
  if (c.log_made) dir.write("mirdax.txt", "earlier\r\n");
  // The binary goes where the user can reach it: the build tree may lie in
  // a folder closed to others.
  ScratchDir bin;
  std::filesystem::copy_file(MIRDAX_BINARY, bin.at("mirdax"));
  ASSERT_EQ(chmod(bin.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(bin.at("mirdax").c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.at(c.locked).c_str(), c.mode), 0);
  const RunResult run = run_command(dir.path(),
                                    {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     "--inh-caps=-all", bin.at("mirdax")},
                                    "printf\r\nn\r\n");
  chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(ended_cleanly(run)) << run.err;
  EXPECT_TRUE(is_report_after(run.out, c.before, c.message));
  if (c.log_made) {
    EXPECT_EQ(dir.read("mirdax.txt"), "earlier\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    AsAnotherUser, HostPermission,
    ::testing::Values(PermissionCase{"UnreadableSource", "main.hc", 0, false,
                                     "Search for:printf\r\n", "Path/File access error"},
                      PermissionCase{"ReadOnlyLog", "mirdax.txt", 0444, true,
                                     "Search for:printf\r\n", "Path/File access error"},
                      PermissionCase{"UnwritableDirectory", "", 0555, false,
                                     "Search for:printf\r\n", "Path/File access error"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A run whose source is changed while it is being scanned: standard output
// is a pipe that the test stops reading, so the binary waits in the middle
// of the source until the change is made.
struct PacedRun {
  std::string out;
  int status = -1;
};

PacedRun run_changing_source(const std::string& dir, const std::string& input,
                             const std::string& source, bool truncate) {
  PacedRun result;
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[1]);
    close(out_pipe[0]);
    execl(MIRDAX_BINARY, "mirdax", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  (void)!write(in_pipe[1], input.data(), input.size());
  close(in_pipe[1]);
  bool changed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char chunk[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_pipe[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(out_pipe[0], chunk, sizeof chunk);
    if (n <= 0) break;
    result.out.append(chunk, static_cast<size_t>(n));
    // After the first hits the binary is far from the source's end: the
    // pipe holds only 64 KB of the hits of several megabytes.
    if (!changed && result.out.find("main.hc(") != std::string::npos) {
      if (truncate) {
        (void)!::truncate(source.c_str(), 100000);
      } else {
        unlink(source.c_str());
      }
      changed = true;
    }
  }
  close(out_pipe[0]);
  kill(-pid, SIGKILL);  // nothing, unless it outlived the deadline
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TEST(SourceChangedDuringTheScan, HitsAreTheFirstOnesOfAnUndisturbedRun) {
  std::string source;
  for (int n = 1; n <= 150000; ++n) source += "  printf(\"" + std::to_string(n) + "\");\r\n";
  ScratchDir plain;
  plain.write("main.hc", source);
  plain.write("progs.src", "main.hc\r\n");
  const RunResult undisturbed = run_mirdax(plain.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(undisturbed));
  const std::string tail = "Search another string? (y,n)n\r\n";
  for (const bool truncate : {true, false}) {
    SCOPED_TRACE(truncate ? "truncated" : "deleted");
    ScratchDir dir;
    dir.write("main.hc", source);
    dir.write("progs.src", "main.hc\r\n");
    const PacedRun run =
        run_changing_source(dir.path(), "printf\r\nn\r\n", dir.at("main.hc"), truncate);
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.out.size(), tail.size());
    ASSERT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << "no orderly end";
    const std::string hits = run.out.substr(0, run.out.size() - tail.size());
    EXPECT_EQ(undisturbed.out.compare(0, hits.size(), hits), 0) << "not the first hits";
    // A truncated source gives fewer hits; a deleted one is still read whole.
    if (truncate) {
      EXPECT_LT(hits.size(), undisturbed.out.size() - tail.size());
    } else {
      EXPECT_EQ(hits, undisturbed.out.substr(0, undisturbed.out.size() - tail.size()));
    }
    const std::string log = dir.read("mirdax.txt").value_or("");
    EXPECT_NE(log.find("End of search for: printf"), std::string::npos);
  }
}

}  // namespace
}  // namespace mirdax::e2e
