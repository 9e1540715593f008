// A read of a stream that waits although poll said it was ready (another
// reader took the bytes): a request to stop, which interrupts the wait,
// gives the read up; any other interruption lets it wait on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/host/fs/host_fs_io.h"

namespace mirdax::platform::host {
namespace {

using namespace std::chrono_literals;

void on_interruption(int) {}

// Whether thread `tid` of this process sleeps in a read.
bool sleeps_in_read(pid_t tid) {
  std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_read;
}

TEST(StreamRead, AReadThatWaitsGivesUpOnAStopRequestOnly) {
  if (!std::ifstream("/proc/self/syscall")) {
    GTEST_SKIP() << "this kernel does not show what call a thread sleeps in";
  }
  struct Case {
    bool stop_requested;
    size_t count;
    int error;
  };
  for (const Case& c : {Case{true, 0, EINTR}, Case{false, 1, 0}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Interrupted calls are not restarted, as with the handlers of the
    // requests to stop.
    struct sigaction action = {};
    action.sa_handler = on_interruption;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::atomic<int> stop_request{0};
    std::atomic<bool> returned{false};
    const pid_t reader = static_cast<pid_t>(syscall(SYS_gettid));
    const pthread_t reader_thread = pthread_self();
    std::thread other([&] {
      const auto bound = std::chrono::steady_clock::now() + 10s;  // a safety bound only
      while (!sleeps_in_read(reader) && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(1ms);
      }
      if (c.stop_requested) stop_request.store(SIGTERM);
      pthread_kill(reader_thread, SIGUSR1);
      // A read that waits on is given its byte once it sleeps again; one
      // that wrongly waits on is given it after the bound.
      while (!returned.load() && !(c.stop_requested ? std::chrono::steady_clock::now() >= bound
                                                    : sleeps_in_read(reader))) {
        std::this_thread::sleep_for(1ms);
      }
      if (!returned.load()) {
        ssize_t put = write(fds[1], "x", 1);
        (void)put;
      }
    });
    uint8_t buffer[16];
    const Transfer got = read_stream(fds[0], buffer, stop_request);
    returned.store(true);
    other.join();
    sigaction(SIGUSR1, &previous, nullptr);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(got.count, c.count) << c.stop_requested;
    EXPECT_EQ(got.error, c.error) << c.stop_requested;
  }
}

}  // namespace
}  // namespace mirdax::platform::host
