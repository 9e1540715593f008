#include "e2e/run_mirdax.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// An unnamed temporary file: made, unlinked at once, reachable by its
// descriptor only, so the project directory holds nothing the test did not
// put there. Closed on exec: a child gets it only as a standard handle.
int anonymous_file() {
  char name[] = "/tmp/mdxioXXXXXX";
  const int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) fail("mkostemp");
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
// `tick` runs every few milliseconds meanwhile.
bool drain(std::vector<std::pair<int, std::string*>>& pipes,
           std::chrono::steady_clock::time_point deadline, const std::function<void()>& tick) {
  while (!pipes.empty()) {
    tick();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    std::vector<pollfd> fds;
    for (const auto& p : pipes) fds.push_back({p.first, POLLIN, 0});
    const int ready =
        poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 5)));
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

// Reads what the terminal holds for its reader, waiting up to `first_ms`
// for a first byte and up to `next_ms` for each further one.
void read_terminal(int master, std::string& into, int first_ms, int next_ms) {
  char chunk[4096];
  for (int wait_ms = first_ms;; wait_ms = next_ms) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n <= 0) return;
    into.append(chunk, static_cast<size_t>(n));
  }
}

// The modes and the control characters: all that `stty -g` shows.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal for a child: the parent keeps the master side.
struct Pty {
  int master = -1;
  int slave = -1;  // held open, so the master never reads as ended
  std::string slave_name;
};

Pty open_pty() {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) fail("openpt");
  pty.slave_name = ptsname(pty.master);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (ioctl(pty.master, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  pty.slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) fail("open pty");
  const int flags = fcntl(pty.master, F_GETFL);
  fcntl(pty.master, F_SETFL, flags | O_NONBLOCK);
  return pty;
}

// Fills the terminal's queue from its program's side until a moment later
// it still takes nothing: the kernel moves queued bytes on behind the scenes.
void fill_terminal_queue(int slave) {
  const int flags = fcntl(slave, F_GETFL);
  fcntl(slave, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, '.');
  for (bool took = true; took;) {
    took = false;
    while (::write(slave, filler.data(), filler.size()) > 0) took = true;
    usleep(20000);
  }
  fcntl(slave, F_SETFL, flags);
}

// Whether `sig` waits to be taken by process `pid` (false once it is gone).
bool signal_pending(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool pending = false;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    pending = pending || ((mask >> (sig - 1)) & 1) != 0;
  }
  return pending;
}

// Sends `signals` to `pid` in order, each once the one before it was taken.
void send_in_turn(pid_t pid, int first, const std::vector<int>& signals) {
  int before = first;
  for (int sig : signals) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (signal_pending(pid, before) && std::chrono::steady_clock::now() < bound) {
      sched_yield();
    }
    kill(pid, sig);
    before = sig;
  }
}

// The environment of the child: the test's own, with a known terminal type
// unless `added` names one, and the settings `added` after it.
std::vector<std::string> child_environment(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  }
  const bool term_given = std::any_of(
      added.begin(), added.end(), [](const std::string& e) { return e.rfind("TERM=", 0) == 0; });
  if (!term_given) env.emplace_back("TERM=xterm-256color");
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

RunResult run_child(const std::string& dir, std::string_view input, StdoutTo stdout_to,
                    const Disturbance& disturbance, std::chrono::seconds limit);

// In the child: `fd` becomes standard handle `target` and stays open across
// exec (a copy made by dup2 does; a descriptor that already is the handle
// keeps its close-on-exec mark unless it is cleared). Async-signal-safe.
void become_handle(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

}  // namespace

RunResult run_mirdax(const std::string& dir, std::string_view input, StdoutTo stdout_to,
                     std::chrono::seconds limit) {
  return run_child(dir, input, stdout_to, Disturbance{}, limit);
}

RunResult run_mirdax_disturbed(const std::string& dir, std::string_view input,
                               const Disturbance& disturbance, std::chrono::seconds limit) {
  return run_child(dir, input, StdoutTo::Pipe, disturbance, limit);
}

RunResult run_mirdax_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                                 std::optional<std::string_view> input,
                                 std::chrono::seconds limit) {
  Disturbance disturbance;
  disturbance.args = args;
  disturbance.terminal = true;
  disturbance.output_on_terminal = true;
  disturbance.input_from_terminal = !input.has_value();
  return run_child(dir, input.value_or(""), StdoutTo::Pipe, disturbance, limit);
}

RunResult run_command(const std::string& dir, const std::vector<std::string>& argv,
                      std::string_view input, StdoutTo stdout_to, std::chrono::seconds limit) {
  Disturbance disturbance;
  disturbance.command = argv;
  return run_child(dir, input, stdout_to, disturbance, limit);
}

namespace {

RunResult run_child(const std::string& dir, std::string_view input, StdoutTo stdout_to,
                    const Disturbance& disturbance, std::chrono::seconds limit) {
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

  const std::string binary = disturbance.binary.empty() ? MIRDAX_BINARY : disturbance.binary;
  Pty pty;
  termios modes_before{};
  if (disturbance.terminal) {
    pty = open_pty();
    if (tcgetattr(pty.slave, &modes_before) != 0) fail("tcgetattr");
  }
  std::vector<std::string> env_strings = child_environment(disturbance.environment);
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::string name = "mirdax";
  std::vector<std::string> launch = disturbance.launcher;
  std::vector<std::string> args = disturbance.args;
  std::vector<char*> argv;
  std::string path = binary;
  if (!disturbance.command.empty()) {
    launch = disturbance.command;
    for (std::string& part : launch) argv.push_back(part.data());
    path = launch.front();
  } else {
    if (launch.empty()) {
      argv.push_back(name.data());
    } else {
      launch.push_back(binary);
      for (std::string& part : launch) argv.push_back(part.data());
      path = launch.front();
    }
    for (std::string& arg : args) argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const rlimit file_size{static_cast<rlim_t>(disturbance.file_size_limit),
                         static_cast<rlim_t>(disturbance.file_size_limit)};
  const rlimit descriptors{static_cast<rlim_t>(disturbance.descriptor_limit),
                           static_cast<rlim_t>(disturbance.descriptor_limit)};

  // The terminal's queue is filled beforehand, so the child's first drawing
  // already finds it full.
  if (disturbance.terminal_stalls) fill_terminal_queue(pty.slave);

  const long open_max = sysconf(_SC_OPEN_MAX);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    int tty = -1;
    if (disturbance.terminal) {
      tty = open(pty.slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
      if (tty < 0) _exit(125);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (disturbance.file_size_limit > 0 && setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(124);
    if (disturbance.descriptor_limit > 0 && setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
      _exit(124);
    }
    if (disturbance.close_input) {
      close(0);
    } else {
      become_handle(disturbance.input_from_terminal ? tty : in_fd, 0);
    }
    if (disturbance.output_unread) {
      become_handle(out_pipe[1], 1);
    } else if (disturbance.terminal_stalls) {
      become_handle(pty.slave, 1);
    } else if (disturbance.output_on_terminal) {
      become_handle(tty, 1);
    } else {
      become_handle(stdout_to == StdoutTo::Pipe ? out_pipe[1] : out_file, 1);
    }
    become_handle(disturbance.output_on_terminal ? tty : err_pipe[1], 2);
    // Nor does it get what the test was started with: the program's
    // descriptors are counted from 3 in the tests that limit them.
    if (close_range(3, ~0U, 0) != 0) {
      for (long fd = 3; fd < open_max; ++fd) close(static_cast<int>(fd));
    }
    execvpe(path.c_str(), argv.data(), env.data());
    _exit(127);
  }

  close(in_fd);
  close(err_pipe[1]);
  RunResult result;
  std::vector<std::pair<int, std::string*>> pipes{{err_pipe[0], &result.err}};
  if (stdout_to == StdoutTo::Pipe) {
    close(out_pipe[1]);
    if (!disturbance.output_unread) pipes.push_back({out_pipe[0], &result.out});
  }

  // What the program draws is read as it comes, so it never waits on it.
  bool terminal_read = pty.master >= 0 && !disturbance.terminal_stalls;
  bool signalled = disturbance.signal == 0;
  bool acted = !disturbance.meanwhile;
  auto tick = [&] {
    if (terminal_read) read_terminal(pty.master, result.terminal, 0, 0);
    if (!acted) acted = disturbance.meanwhile(pid);
    if (signalled) return;
    pid_t target = pid;
    if (!disturbance.launcher.empty()) {
      // The launcher's one child is the program.
      std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                             "/children");
      if (!(children >> target)) return;
    }
    if (disturbance.when(target)) {
      if (disturbance.terminal_stalls_at_signal && terminal_read) {
        read_terminal(pty.master, result.terminal, 0, 0);
        terminal_read = false;
        fill_terminal_queue(pty.slave);
      }
      kill(target, disturbance.signal);
      send_in_turn(target, disturbance.signal, disturbance.then_signals);
      signalled = true;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  result.timed_out = drain(pipes, deadline, tick);
  int status = 0;
  while (!result.timed_out) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) fail("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
    } else if (terminal_read) {
      read_terminal(pty.master, result.terminal, 10, 0);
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
  if (!result.timed_out && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (out_file >= 0) {
    result.out = read_from_start(out_file);
    close(out_file);
  }
  if (disturbance.output_unread) close(out_pipe[0]);
  // The last bytes may still be on their way through the terminal.
  if (terminal_read) read_terminal(pty.master, result.terminal, 100, 20);
  termios settings{};
  if (pty.slave >= 0 && tcgetattr(pty.slave, &settings) == 0) {
    result.left_raw = (settings.c_lflag & ICANON) == 0 || (settings.c_lflag & ECHO) == 0;
    result.settings_kept = same_modes(modes_before, settings);
  }
  if (pty.master >= 0) close(pty.master);
  if (pty.slave >= 0) close(pty.slave);
  return result;
}

}  // namespace
}  // namespace mirdax::e2e
