#include "e2e/run_mirdax.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// An unnamed temporary file: made, unlinked at once, reachable by its
// descriptor only, so the project directory holds nothing the test did not
// put there.
int anonymous_file() {
  char name[] = "/tmp/mdxioXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) fail("mkstemp");
  unlink(name);
  return fd;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string read_from_start(int fd) {
  std::string bytes;
  if (lseek(fd, 0, SEEK_SET) < 0) fail("lseek");
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return bytes;
}

// Drains the pipes until all are closed or the deadline passes; true when
// the deadline passed first. Pipes that closed are taken off the list.
bool drain(std::vector<std::pair<int, std::string*>>& pipes,
           std::chrono::steady_clock::time_point deadline) {
  while (!pipes.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    std::vector<pollfd> fds;
    for (const auto& p : pipes) fds.push_back({p.first, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    for (size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        pipes[i].second->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  return false;
}

}  // namespace

RunResult run_mirdax(const std::string& dir, std::string_view input, StdoutTo stdout_to,
                     std::chrono::seconds limit) {
  return run_command(dir, {MIRDAX_BINARY}, input, stdout_to, limit);
}

RunResult run_command(const std::string& dir, const std::vector<std::string>& argv,
                      std::string_view input, StdoutTo stdout_to, std::chrono::seconds limit) {
  const int in_fd = anonymous_file();
  write_all(in_fd, input);
  if (lseek(in_fd, 0, SEEK_SET) < 0) fail("lseek");

  int out_pipe[2] = {-1, -1};
  int out_file = -1;
  if (stdout_to == StdoutTo::Pipe) {
    if (pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe2");
  } else {
    out_file = anonymous_file();
  }
  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe2");

  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(in_fd, 0);
    dup2(stdout_to == StdoutTo::Pipe ? out_pipe[1] : out_file, 1);
    dup2(err_pipe[1], 2);
    execvp(args[0], args.data());
    _exit(127);
  }

  close(in_fd);
  close(err_pipe[1]);
  RunResult result;
  std::vector<std::pair<int, std::string*>> pipes{{err_pipe[0], &result.err}};
  if (stdout_to == StdoutTo::Pipe) {
    close(out_pipe[1]);
    pipes.push_back({out_pipe[0], &result.out});
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  result.timed_out = drain(pipes, deadline);
  int status = 0;
  while (!result.timed_out) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) fail("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
    } else {
      usleep(10000);
    }
  }
  if (result.timed_out) {
    // The child leads its own process group: end that group, and only it.
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (const auto& p : pipes) close(p.first);
  }

  result.exited = !result.timed_out && WIFEXITED(status);
  if (result.exited) result.exit_status = WEXITSTATUS(status);
  if (out_file >= 0) {
    result.out = read_from_start(out_file);
    close(out_file);
  }
  return result;
}

}  // namespace mirdax::e2e
