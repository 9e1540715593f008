/*
 * Starts a child process on a new pseudo-terminal and gathers what it writes until it ends or the
 * deadline passes. The argument and environment arrays are built before the fork, so the child
 * makes only plain system calls up to execve. The parent then alternates short reads of the master
 * side with non-blocking waits, which keeps the child from stalling on a full terminal buffer. The
 * modes read from the slave side before the fork and after the last read decide whether the
 * settings were kept.
 */
#include "e2e/run_on_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace mirdax::e2e {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Reads what the terminal holds for its reader, waiting up to `wait_ms`
// for the first byte and briefly for each further one.
void drain(int master, std::string& into, int wait_ms) {
  char chunk[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the wait ran out, the normal end of a read; a poll error other than EINTR also
    // ends it, without throwing.
    if (ready <= 0) return;
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n <= 0) return;
    into.append(chunk, static_cast<size_t>(n));
    wait_ms = 20;
  }
}

// Compares the four flag words; control characters and line speeds do not count.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

}  // namespace

TerminalRunResult run_mirdax_on_terminal(const std::string& dir,
                                         const std::vector<std::string>& args,
                                         std::optional<std::string_view> input,
                                         std::chrono::seconds limit) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) fail("posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) fail("grantpt");
  const std::string slave_name = ptsname(master);
  // The parent keeps the terminal open, so its modes can be read after the
  // run and the bytes sent stay readable.
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) fail("open " + slave_name);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (ioctl(master, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  termios before{};
  if (tcgetattr(slave, &before) != 0) fail("tcgetattr");

  int in_fd = -1;
  if (input) {
    char name[] = "/tmp/mdxinXXXXXX";
    in_fd = mkstemp(name);
    if (in_fd < 0) fail("mkstemp");
    // The name goes at once, while the bytes stay reachable through in_fd until its last copy is
    // closed.
    unlink(name);
    if (::write(in_fd, input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
      fail("write");
    }
    // The child inherits the file offset, so without this its first read would already be at the
    // end.
    if (lseek(in_fd, 0, SEEK_SET) < 0) fail("lseek");
  }

  // Everything exec needs is made before the fork.
  const std::string binary = MIRDAX_BINARY;
  std::vector<char*> argv{const_cast<char*>("mirdax")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings{"TERM=xterm-256color"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TERM=", 5) != 0) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    const int tty = open(slave_name.c_str(), O_RDWR);
    // TIOCSCTTY needs a session leader without a controlling terminal, which setsid has just made
    // of the child. Exit codes 125, 126 and 127 tell a terminal, directory or exec failure apart.
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(in_fd >= 0 ? in_fd : tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    if (tty > 2) close(tty);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (in_fd >= 0) close(in_fd);

  TerminalRunResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    drain(master, result.terminal, 10);
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) fail("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      // setsid made the child's pid its group id too, so the negative pid also reaches processes
      // it started in that group.
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
  }
  // Output written just before the end may still be waiting in the terminal.
  drain(master, result.terminal, 100);

  termios after{};
  if (tcgetattr(slave, &after) != 0) fail("tcgetattr");
  result.settings_kept = same_modes(before, after);
  close(slave);
  close(master);
  // A child that exits by itself just as the limit passes still counts as timed out.
  result.exited = !result.timed_out && WIFEXITED(status);
  if (result.exited) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace mirdax::e2e
