// Gathered write-outs change no outcome: one sequence of writes, reads,
// seeks, cuts and closes through the host file system, run with gathering
// and without it, must give every call the same outcome and leave the same
// bytes on the disk. It runs where the disk fills (a small tmpfs, in a
// private mount namespace, as the superuser), under a file-size limit on
// the file system of /tmp, and under both at once. Each run is a child
// process in a session of its own, so that its mounts and its limit stay
// its own. Then: the call that writes gathered blocks out reports its
// failure, and the room kept past a file's end is given back.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/fs/host_file_system.h"
#include "tests/unit/host_fs/host_fs_disk_fixture.h"

namespace mirdax::platform::host {
namespace {

std::string outcome_text(const DosResult& r) {
  std::string text = "error " + std::to_string(r.error);
  if (r.critical) text += " critical " + std::to_string(r.critical->code);
  if (r.ok()) text += " value " + std::to_string(r.value);
  return text;
}

uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The calls of one run and their outcomes, line by line.
class Recorder {
 public:
  Recorder(HostFileSystem& fs, std::string dir, std::string prefix)
      : fs_(fs), dir_(std::move(dir)), prefix_(std::move(prefix)) {}

  uint16_t create(const std::string& name) {
    return handle_of("create " + name, fs_.create(prefix_ + name));
  }
  uint16_t open(const std::string& name, Access access) {
    return handle_of("open " + name, fs_.open(prefix_ + name, access));
  }
  // `count` bytes of their own pattern; the count the call took.
  uint32_t write(uint16_t handle, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(writes_ * 131 + i * 7 + 1);
    ++writes_;
    DosResult r = fs_.write(handle, bytes);
    note("write " + std::to_string(handle) + " " + std::to_string(count), r);
    return r.ok() ? r.value : 0;
  }
  void cut(uint16_t handle) { note("cut " + std::to_string(handle), fs_.write(handle, {})); }
  void read(uint16_t handle, size_t count) {
    std::vector<uint8_t> buffer(count);
    DosResult r = fs_.read(handle, buffer);
    std::string got(buffer.begin(), buffer.begin() + (r.ok() ? r.value : 0));
    note("read " + std::to_string(handle) + " " + std::to_string(count), r);
    log_ += "  bytes " + std::to_string(fnv1a(got)) + "\n";
  }
  void seek(uint16_t handle, int32_t offset, SeekFrom from) {
    note("seek " + std::to_string(handle) + " " + std::to_string(offset) + " " +
             std::to_string(static_cast<int>(from)),
         fs_.seek(handle, offset, from));
  }
  void close(uint16_t handle) { note("close " + std::to_string(handle), fs_.close(handle)); }
  void disk_reset() {
    fs_.disk_reset();
    log_ += "disk reset\n";
  }
  // What a host file holds now, kept out of the record: with gathering it
  // lags behind the calls.
  int64_t host_size(const std::string& name) const {
    struct stat st {};
    return stat((dir_ + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
  }
  void note_file(const std::string& name) {
    const std::string bytes = host_file(dir_ + "/" + name);
    log_ += "file " + name + " size " + std::to_string(bytes.size()) + " bytes " +
            std::to_string(fnv1a(bytes)) + "\n";
  }
  const std::string& log() const { return log_; }

 private:
  void note(const std::string& call, const DosResult& r) {
    log_ += call + ": " + outcome_text(r) + "\n";
  }
  uint16_t handle_of(const std::string& call, const DosResult& r) {
    note(call, r);
    return r.ok() ? static_cast<uint16_t>(r.value) : 0;
  }

  HostFileSystem& fs_;
  std::string dir_;
  std::string prefix_;
  std::string log_;
  int writes_ = 0;
};

struct Run {
  std::string record;
  bool lagged = false;  // a write was taken before it reached the file
};

// The sequence: a log-like file and a second one written side by side
// until the disk or the limit stops both, read back through other
// handles, sized, cut, overwritten, closed and appended to again.
Run run_sequence(const std::string& dir, WriteGathering gathering) {
  Run run;
  FakeConsole con;
  {
    HostFileSystem fs(con, gathering);
    std::string directory;
    if (!fs.current_directory(2, directory).ok()) return run;
    Recorder r(fs, dir, "C:\\" + directory + "\\");
    uint16_t log = r.create("LOG.TXT");
    r.write(log, 100);  // the blocks after it are not aligned
    for (int i = 0; i < 40; ++i) r.write(log, 512);
    run.lagged = r.host_size("log.txt") < 100 + 40 * 512;
    uint16_t reader = r.open("LOG.TXT", Access::Read);
    r.read(reader, 1000);
    for (int i = 0; i < 30; ++i) r.write(log, 512);
    r.read(reader, 30000);
    r.seek(log, 0, SeekFrom::End);  // the size, with every block in it
    r.seek(log, 50, SeekFrom::Start);
    r.write(log, 512);  // over the file's own bytes
    r.seek(log, 0, SeekFrom::End);
    for (int i = 0; i < 10; ++i) r.write(log, 512);
    r.seek(log, 10000, SeekFrom::Start);
    r.cut(log);
    for (int i = 0; i < 20; ++i) r.write(log, 512);
    r.read(log, 100);  // through the writing handle itself, at its end
    r.seek(log, 0, SeekFrom::Current);
    for (int i = 0; i < 8; ++i) r.write(log, 512);
    // Made again through another handle while blocks wait: they were in
    // the file before its cut.
    uint16_t again = r.create("LOG.TXT");
    r.write(again, 700);
    r.close(again);
    r.write(log, 300 * 1024);  // more than is ever gathered
    r.disk_reset();
    uint16_t side = r.create("SIDE.TXT");
    // Side by side, the second file more slowly, so that one still holds
    // room kept for it when the other finds the disk full; until both come
    // back short, and a few writes after.
    int full_rounds = 0;
    bool side_full = false;
    for (int i = 0; i < 8000 && full_rounds < 3; ++i) {
      bool log_full = r.write(log, i % 7 == 3 ? 1000 : 512) == 0;
      if (i % 3 == 0) side_full = r.write(side, 512) == 0;
      if (i % 97 == 5) r.read(reader, 4096);
      if (i % 211 == 7) r.seek(side, 0, SeekFrom::End);
      if (i % 400 == 200) {  // a cut frees the room kept past it
        r.seek(log, -3000, SeekFrom::Current);
        r.cut(log);
      }
      if (log_full && side_full) ++full_rounds;
    }
    r.close(side);
    r.close(log);
    r.close(reader);
    // Opened again, as the log is for each search: read its tail, write on.
    log = r.open("LOG.TXT", Access::ReadWrite);
    r.seek(log, -128, SeekFrom::End);
    r.read(log, 128);
    for (int i = 0; i < 8; ++i) r.write(log, 512);
    r.close(log);
    side = r.open("SIDE.TXT", Access::Write);
    r.cut(side);
    for (int i = 0; i < 600; ++i) r.write(side, 512);
    r.close(side);
    r.note_file("log.txt");
    r.note_file("side.txt");
    run.record = r.log();
  }
  return run;
}

// The runs with gathering and without it, each in a fresh directory (a
// fresh tmpfs of `tmpfs_size` bytes when not 0) under `limit` (0: none).
// nullopt when the child could not set up its run; `why` then says why.
struct Pair {
  Run gathered;
  Run block_by_block;
  std::string file_system;  // where it ran, as fstatfs names it
};

std::string file_system_name(const std::string& dir) {
  struct statfs fs {};
  if (statfs(dir.c_str(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x01021994:
      return "tmpfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(fs.f_type));
      return hex;
    }
  }
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<Pair> run_both(size_t tmpfs_size, long limit, std::string& why) {
  char pattern[] = "/tmp/mdxgXXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    why = "no scratch directory";
    return std::nullopt;
  }
  const std::string root = pattern;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit comes back short
    if (tmpfs_size != 0 && (unshare(CLONE_NEWNS) != 0 ||
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
      _exit(3);
    }
    for (const bool gathering : {true, false}) {
      const std::string dir = root + (gathering ? "/g" : "/b");
      if (mkdir(dir.c_str(), 0700) != 0) _exit(4);
      if (tmpfs_size != 0) {
        const std::string options = "size=" + std::to_string(tmpfs_size);
        if (mount("mirdax-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(5);
      }
      if (chdir(dir.c_str()) != 0) _exit(6);
      write_file(root + "/fs", file_system_name(dir));
      rlimit file_size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      rlimit none{RLIM_INFINITY, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, limit > 0 ? &file_size : &none) != 0) _exit(7);
      const Run run =
          run_sequence(dir, gathering ? WriteGathering::WhereReserved : WriteGathering::Off);
      setrlimit(RLIMIT_FSIZE, &none);
      write_file(root + (gathering ? "/g.txt" : "/b.txt"), run.record);
      write_file(root + (gathering ? "/g.lag" : "/b.lag"), run.lagged ? "1" : "0");
      if (chdir("/") != 0) _exit(8);
      if (tmpfs_size != 0) umount(dir.c_str());
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::optional<Pair> pair;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    pair = Pair{{host_file(root + "/g.txt"), host_file(root + "/g.lag") == "1"},
                {host_file(root + "/b.txt"), host_file(root + "/b.lag") == "1"},
                host_file(root + "/fs")};
  } else {
    why = "the run's child failed to set up (status " + std::to_string(status) + ")";
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return pair;
}

// Runs `body` in a child process of its own session, in a fresh tmpfs of
// `size` bytes of its own mount namespace; what `body` returns, or nothing
// when the child could not set up.
std::optional<std::string> in_small_tmpfs(
    size_t size, const std::function<std::string(const std::string&)>& body) {
  char pattern[] = "/tmp/mdxfXXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::nullopt;
  const std::string root = pattern;
  const std::string dir = root + "/t";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mkdir(dir.c_str(), 0700) != 0) {
      _exit(3);
    }
    const std::string options = "size=" + std::to_string(size);
    if (mount("mirdax-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(5);
    if (chdir(dir.c_str()) != 0) _exit(6);
    const std::string text = body(dir);
    if (chdir("/") != 0) _exit(8);
    umount(dir.c_str());
    write_file(root + "/out.txt", text);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::optional<std::string> text;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) text = host_file(root + "/out.txt");
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return text;
}

// Fills the file system behind the program's back, as another program would.
void fill_disk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::vector<char> chunk(4096, 'f');
  while (write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

bool gathers_on(const std::string& file_system) {
  return file_system == "ext4" || file_system == "xfs" || file_system == "tmpfs";
}

struct Setting {
  const char* name;
  size_t tmpfs_size;  // 0: the file system of /tmp
  long limit;         // 0: none
};

class GatheringEquivalence : public ::testing::TestWithParam<Setting> {};

TEST_P(GatheringEquivalence, GiveEveryCallTheOutcomeAndTheDiskTheBytesOfBlockByBlock) {
  const Setting& s = GetParam();
  if (s.tmpfs_size != 0 && geteuid() != 0) {
    GTEST_SKIP() << "needs the superuser to mount a small tmpfs; run as root to test";
  }
  std::string why;
  const std::optional<Pair> pair = run_both(s.tmpfs_size, s.limit, why);
  ASSERT_TRUE(pair) << why;
  ASSERT_FALSE(pair->block_by_block.record.empty());
  EXPECT_EQ(pair->gathered.record, pair->block_by_block.record) << "on " << pair->file_system;
  EXPECT_FALSE(pair->block_by_block.lagged);
  if (gathers_on(pair->file_system)) {
    EXPECT_TRUE(pair->gathered.lagged) << "nothing was gathered on " << pair->file_system;
  }
  // The disk or the limit stopped the writes: the sequence met it.
  EXPECT_NE(pair->block_by_block.record.find("value 0\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Settings, GatheringEquivalence,
                         ::testing::Values(Setting{"DiskFills", 1024 * 1024, 0},
                                           Setting{"FileSizeLimitOnTmpfs", 4 * 1024 * 1024,
                                                   700000 + 123},
                                           Setting{"FileSizeLimit", 0, 700000 + 123},
                                           Setting{"FileSizeLimitOnABlock", 0, 512 * 1024}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A write-out that fails is reported by the call that makes it. Here the
// room kept for the gathered blocks is taken from under them (another
// program cuts the file and fills the disk): whichever call writes them out
// reports a write fault; after a wait, which cannot report it, the next
// call on the file's handle does; a disk reset drops them.
TEST(GatheredWriteOut, FailureIsReportedByTheCallThatWritesItOut) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs the superuser to mount a small tmpfs; run as root to test";
  const std::optional<std::string> text = in_small_tmpfs(1024 * 1024, [](const std::string& dir) {
    std::string lines;
    for (const char* call : {"close", "seek", "open", "read through another handle",
                             "write through another handle", "wait, then write", "disk reset"}) {
      FakeConsole con;
      HostFileSystem fs(con, WriteGathering::WhereReserved);
      std::string directory;
      if (!fs.current_directory(2, directory).ok()) return std::string("no directory");
      const std::string prefix = "C:\\" + directory + "\\";
      const uint16_t log = static_cast<uint16_t>(fs.create(prefix + "LOG.TXT").value);
      const uint16_t other =
          static_cast<uint16_t>(fs.open(prefix + "LOG.TXT", Access::ReadWrite).value);
      const std::vector<uint8_t> block(512, 'b');
      for (int i = 0; i < 10; ++i) fs.write(log, block);
      struct stat st {};
      stat((dir + "/log.txt").c_str(), &st);
      const bool gathered = st.st_size == 0;
      (void)!truncate((dir + "/log.txt").c_str(), 0);
      fill_disk(dir + "/filler");
      const std::string call_name = call;
      DosResult outcome;
      uint8_t buffer[16];
      if (call_name == "close") {
        outcome = fs.close(log);
      } else if (call_name == "seek") {
        outcome = fs.seek(log, 0, SeekFrom::End);
      } else if (call_name == "open") {
        outcome = fs.open(prefix + "LOG.TXT", Access::Read);
      } else if (call_name == "read through another handle") {
        outcome = fs.read(other, buffer);
      } else if (call_name == "write through another handle") {
        outcome = fs.write(other, block);
      } else if (call_name == "wait, then write") {
        fs.write_out_before_wait();
        outcome = fs.write(log, block);
      } else {
        fs.disk_reset();
        outcome = fs.close(log);
      }
      lines +=
          call_name + (gathered ? "" : " (not gathered)") + ": " + outcome_text(outcome) + "\n";
      unlink((dir + "/filler").c_str());
      unlink((dir + "/log.txt").c_str());
    }
    return lines;
  });
  ASSERT_TRUE(text) << "the child could not mount its tmpfs";
  const std::string fault =
      ": error 0 critical " + std::to_string(critical_code::write_fault) + "\n";
  EXPECT_EQ(*text, "close" + fault + "seek" + fault + "open" + fault +
                       "read through another handle" + fault + "write through another handle" +
                       fault + "wait, then write" + fault + "disk reset: error 0 value 0\n");
}

// A cut frees the room kept past it: blocks after it are taken only once
// room is kept for them again, so a disk that fills meanwhile (another
// program) makes the next write come back short, as it does block by block.
TEST(GatheredWriteOut, AfterACutTheRoomIsKeptAgainFirst) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs the superuser to mount a small tmpfs; run as root to test";
  const std::optional<std::string> text = in_small_tmpfs(1024 * 1024, [](const std::string& dir) {
    std::string lines;
    for (const WriteGathering gathering : {WriteGathering::WhereReserved, WriteGathering::Off}) {
      FakeConsole con;
      HostFileSystem fs(con, gathering);
      std::string directory;
      if (!fs.current_directory(2, directory).ok()) return std::string("no directory");
      const std::string prefix = "C:\\" + directory + "\\";
      const uint16_t log = static_cast<uint16_t>(fs.create(prefix + "LOG.TXT").value);
      const std::vector<uint8_t> block(512, 'b');
      for (int i = 0; i < 10; ++i) fs.write(log, block);
      fs.seek(log, 1024, SeekFrom::Start);
      lines += "cut: " + outcome_text(fs.write(log, {})) + "\n";
      fill_disk(dir + "/filler");
      for (int i = 0; i < 10; ++i) lines += "write: " + outcome_text(fs.write(log, block)) + "\n";
      lines += "close: " + outcome_text(fs.close(log)) + "\n";
      lines += "size " + std::to_string(host_file(dir + "/log.txt").size()) + "\n";
      unlink((dir + "/filler").c_str());
      unlink((dir + "/log.txt").c_str());
    }
    return lines;
  });
  ASSERT_TRUE(text) << "the child could not mount its tmpfs";
  const std::string gathered = text->substr(0, text->size() / 2);
  EXPECT_EQ(gathered + gathered, *text) << "not as block by block";
  EXPECT_NE(gathered.find("write: error 0 value 0\n"), std::string::npos) << gathered;
}

// Room kept past a file's end is given back: at the close, and at an open
// for writing of a file that a killed run left with some.
bool space_past_end(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 &&
         holds_space_past_its_end(st.st_size, st.st_blocks, st.st_blksize);
}

class GatheringRoom : public HostFsDiskTest {
 protected:
  void SetUp() override {
    HostFsDiskTest::SetUp();
    const std::string kind = file_system_name(root_);
    if (!gathers_on(kind)) GTEST_SKIP() << "/tmp is on " << kind << ", where nothing is gathered";
  }
};

TEST_F(GatheringRoom, TheCloseGivesBackWhatWasKeptPastTheEnd) {
  DosResult made = fs_.create(dos("LOG.TXT"));
  ASSERT_TRUE(made.ok());
  const uint16_t handle = static_cast<uint16_t>(made.value);
  const std::string block(512, 'x');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fs_.write(handle, bytes_of(block)).value, 512u);
  EXPECT_TRUE(space_past_end(host("log.txt"))) << "no room was kept";
  EXPECT_TRUE(fs_.close(handle).ok());
  EXPECT_FALSE(space_past_end(host("log.txt")));
  EXPECT_EQ(contents("log.txt"), block + block + block);
}

TEST_F(GatheringRoom, AnOpenForWritingGivesBackWhatAKilledRunKept) {
  for (const Access access : {Access::Read, Access::Write, Access::ReadWrite}) {
    SCOPED_TRACE(static_cast<int>(access));
    put("old.txt", std::string(1000, 'o'));
    const int fd = ::open(host("old.txt").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fallocate(fd, FALLOC_FL_KEEP_SIZE, 1000, 1 << 20), 0);
    ::close(fd);
    ASSERT_TRUE(space_past_end(host("old.txt")));
    const uint16_t handle = open_ok("OLD.TXT", access);
    // A file opened only for reading is left as it is.
    EXPECT_EQ(space_past_end(host("old.txt")), access == Access::Read);
    EXPECT_TRUE(fs_.close(handle).ok());
    EXPECT_EQ(contents("old.txt"), std::string(1000, 'o'));
  }
}

}  // namespace
}  // namespace mirdax::platform::host
