// Handles 0 and 1 on the host's own standard input and output, swapped for
// files and pipes while a test runs (its checks come after they are back).
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/fs/host_file_system.h"

namespace mirdax::platform::host {
namespace {

class NoConsole : public ConsoleDevice {
 public:
  int read_byte() override { return -1; }
  void write_byte(uint8_t) override {}
};

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Puts `replacement` in place of a standard descriptor until the guard ends.
class SwappedFd {
 public:
  SwappedFd(int standard, int replacement) : standard_(standard), saved_(dup(standard)) {
    if (standard == STDOUT_FILENO) fflush(stdout);
    dup2(replacement, standard);
  }
  ~SwappedFd() {
    if (standard_ == STDOUT_FILENO) fflush(stdout);
    dup2(saved_, standard_);
    ::close(saved_);
  }

 private:
  int standard_;
  int saved_;
};

// A temporary host file, open for reading and writing.
class TempFile {
 public:
  TempFile() {
    char pattern[] = "/tmp/mdxXXXXXX";
    fd_ = mkstemp(pattern);
    path_ = pattern;
  }
  ~TempFile() {
    ::close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string contents() const {
    std::string all(4096, '\0');
    ssize_t got = pread(fd_, all.data(), all.size(), 0);
    all.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return all;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

TEST(HostFsStandardHandlesTest, OutputWaitsInUserSpaceUntilFlushed) {
  TempFile out;
  TempFile in;
  ASSERT_EQ(pwrite(in.fd(), "reply", 5, 0), 5);
  std::string before_flush, after_flush, after_read, after_end, reply;
  uint32_t info_in = 99, info_out = 99;
  DosResult raw_on_file;
  {
    SwappedFd swapped_out(STDOUT_FILENO, out.fd());
    SwappedFd swapped_in(STDIN_FILENO, in.fd());
    NoConsole con;
    HostFileSystem fs(con);
    for (char c : std::string("ab")) fs.write(standard_output, bytes_of(std::string(1, c)));
    before_flush = out.contents();
    fs.flush_standard_output();
    after_flush = out.contents();
    fs.write(standard_output, bytes_of("c"));
    std::vector<uint8_t> buffer(16);
    DosResult got = fs.read(standard_input, buffer);
    reply.assign(buffer.begin(), buffer.begin() + got.value);
    after_read = out.contents();
    fs.write(standard_output, bytes_of("d"));
    info_in = fs.device_info(standard_input).value;
    info_out = fs.device_info(standard_output).value;
    raw_on_file = fs.set_raw_mode(standard_input);
  }
  after_end = out.contents();

  EXPECT_EQ(before_flush, "");
  EXPECT_EQ(after_flush, "ab");
  EXPECT_EQ(reply, "reply");
  EXPECT_EQ(after_read, "abc");  // reading standard input writes out what waits
  EXPECT_EQ(after_end, "abcd");  // and so does the end
  EXPECT_EQ(info_in, 0u);        // redirected from a disk file
  EXPECT_EQ(info_out, 0u);
  EXPECT_EQ(raw_on_file.error, dos_error::invalid_function);
}

TEST(HostFsStandardHandlesTest, PipesAreCharacterDevices) {
  int pipe_in[2];
  ASSERT_EQ(pipe(pipe_in), 0);
  ASSERT_EQ(write(pipe_in[1], "k", 1), 1);
  ::close(pipe_in[1]);
  uint32_t info = 0;
  std::string got;
  bool raw_ok = false;
  {
    SwappedFd swapped_in(STDIN_FILENO, pipe_in[0]);
    NoConsole con;
    HostFileSystem fs(con);
    info = fs.device_info(standard_input).value;
    raw_ok = fs.set_raw_mode(standard_input).ok();
    std::vector<uint8_t> buffer(8);
    got.assign(buffer.begin(), buffer.begin() + fs.read(standard_input, buffer).value);
    got += "|" + std::to_string(fs.read(standard_input, buffer).value);
  }
  ::close(pipe_in[0]);
  EXPECT_EQ(info, device_bits::char_device);
  EXPECT_TRUE(raw_ok);
  EXPECT_EQ(got, "k|0");
}

TEST(HostFsStandardHandlesTest, ABrokenPipeGivesShortCountsNotACrash) {
  int pipe_out[2];
  ASSERT_EQ(pipe(pipe_out), 0);
  ::close(pipe_out[0]);
  auto previous = signal(SIGPIPE, SIG_IGN);
  uint32_t small = 0, large = 1;
  {
    SwappedFd swapped_out(STDOUT_FILENO, pipe_out[1]);
    NoConsole con;
    HostFileSystem fs(con);
    small = fs.write(standard_output, bytes_of("x")).value;  // waits in the buffer
    fs.flush_standard_output();
    std::string many(64 * 1024, 'y');
    large = fs.write(standard_output, bytes_of(many)).value;
  }
  signal(SIGPIPE, previous);
  ::close(pipe_out[1]);
  EXPECT_EQ(small, 1u);
  EXPECT_EQ(large, 0u);
}

// A console whose first wait for standard input says "ready" although
// nothing is there, as when another reader took the bytes the wait saw; a
// request to stop comes after that, and a later wait is given up.
class BytesTakenByAnotherReader : public ConsoleDevice {
 public:
  int read_byte() override { return -1; }
  void write_byte(uint8_t) override {}
  bool wait_for_readable(int) override { return waits_++ == 0; }
  const std::atomic<int>& stop_word() override { return stop_request_; }

  std::atomic<int> stop_request_{0};
  int waits_ = 0;
};

void on_interruption(int) {}

// Whether thread `tid` of this process sleeps in a read.
bool sleeps_in_read(pid_t tid) {
  std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_read;
}

// A stream for standard input: the end that is read and the end that is
// written.
struct Stream {
  int read_end = -1;
  int write_end = -1;
};

Stream pipe_stream() {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) return {};
  return {ends[0], ends[1]};
}

Stream pseudo_terminal_stream() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
  return {open(ptsname(master), O_RDWR | O_NOCTTY), master};
}

// The read finds nothing: a pipe says so at once and the wait comes again,
// which hears the request; a terminal cannot say so, the read waits, and
// the request interrupts it. Either way the read gives up without a byte.
TEST(HostFsStandardHandlesTest, AReadThatFindsNothingAfterTheWaitHearsAStopRequest) {
  if (!std::ifstream("/proc/self/syscall")) {
    GTEST_SKIP() << "this kernel does not show what call a thread sleeps in";
  }
  // Interrupted calls are not restarted, as with the handlers of the
  // requests to stop.
  struct sigaction action = {};
  action.sa_handler = on_interruption;
  sigemptyset(&action.sa_mask);
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  for (Stream (*make)() : {pipe_stream, pseudo_terminal_stream}) {
    const Stream stream = make();
    ASSERT_GE(stream.read_end, 0);
    ASSERT_GE(stream.write_end, 0);
    DosResult got;
    BytesTakenByAnotherReader con;
    {
      SwappedFd swapped_in(STDIN_FILENO, stream.read_end);
      HostFileSystem fs(con);
      std::atomic<bool> returned{false};
      const pid_t reader = static_cast<pid_t>(syscall(SYS_gettid));
      const pthread_t reader_thread = pthread_self();
      std::thread other([&] {
        using namespace std::chrono_literals;
        const auto bound = std::chrono::steady_clock::now() + 10s;  // a safety bound only
        bool interrupted = false;
        while (!returned.load() && std::chrono::steady_clock::now() < bound) {
          if (!interrupted && sleeps_in_read(reader)) {
            con.stop_request_.store(SIGTERM);
            pthread_kill(reader_thread, SIGUSR1);
            interrupted = true;
          }
          std::this_thread::sleep_for(1ms);
        }
        // A read that waits on for ever is given a line, and the test fails.
        if (!returned.load()) {
          ssize_t put = write(stream.write_end, "x\n", 2);
          (void)put;
        }
      });
      std::vector<uint8_t> buffer(8);
      got = fs.read(standard_input, buffer);
      returned.store(true);
      other.join();
    }
    ::close(stream.read_end);
    ::close(stream.write_end);
    EXPECT_TRUE(got.ok()) << (make == pipe_stream ? "pipe" : "terminal");
    EXPECT_EQ(got.value, 0u) << (make == pipe_stream ? "pipe" : "terminal");
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST(HostFsStandardHandlesTest, ClosedStandardHandlesAreGone) {
  NoConsole con;
  HostFileSystem fs(con);
  EXPECT_TRUE(fs.close(standard_input).ok());
  std::vector<uint8_t> buffer(1);
  EXPECT_EQ(fs.read(standard_input, buffer).error, dos_error::invalid_handle);
  EXPECT_EQ(fs.close(standard_input).error, dos_error::invalid_handle);
  EXPECT_EQ(fs.device_info(3).error, dos_error::invalid_handle);
}

}  // namespace
}  // namespace mirdax::platform::host
