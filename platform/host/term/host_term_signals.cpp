#include "platform/host/term/host_term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/term/host_term_tty.h"

namespace mirdax::platform::host {
namespace {

// Signals that end the program at once: the terminal is restored before
// they act.
constexpr int ending_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
// Signals that ask the program to end: it ends in order when it next can.
constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGQUIT};
// Every signal whose handling is replaced, so that it can be put back.
constexpr int handled_signals[] = {SIGINT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGCONT, SIGWINCH, SIGTERM,
                                   SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE};

constexpr size_t reset_room = 256;
constexpr size_t home_room = 64;

// What the handlers need. A signal handler can reach nothing but static
// storage, so this record is the one piece of process-wide state of the
// program; it is filled before the handlers may read it (the `guarded`
// flag) and the cursor string is double-buffered so that a handler never
// reads a half-written one.
struct HandlerState {
  std::atomic<bool> owned{false};
  std::atomic<bool> guarded{false};
  int tty = -1;
  termios cooked{};
  termios raw{};
  char reset[reset_room] = {};
  size_t reset_length = 0;
  char home[2][home_room] = {};
  size_t home_length[2] = {0, 0};
  std::atomic<int> home_current{0};
  int wake_read = -1;
  int wake_write = -1;
  struct sigaction previous[NSIG] = {};
  bool replaced[NSIG] = {};
  struct sigaction stop_action = {};
  std::atomic<int> stop_request{0};  // the signal that asked the program to end
  std::atomic<bool> hung_up{false};  // SIGHUP came: the terminal is likely gone
  // The program holds the terminal in raw mode: a stop gives it back for
  // the time of the stop only. Cleared once the program gives it back for
  // good, so that no signal takes it over again.
  std::atomic<bool> raw_held{false};
  // The bytes that the normal mode took in while the program was stopped,
  // not yet handed to the program: the count before them in the low half,
  // their count in the high half; 0 for none.
  std::atomic<uint64_t> typed_while_stopped{0};
};

HandlerState state;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> exit_hook_registered{false};

constexpr char break_event = 'B';
constexpr char resume_event = 'C';
constexpr char resize_event = 'W';
constexpr char stop_event = 'S';

// Gives the signal its default action and lets it act on this process (only
// calls that are safe in a signal handler).
void raise_with_default_action(int sig) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(sig, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

void write_fully(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void report(char event) {
  if (state.wake_write < 0) return;
  ssize_t ignored = write(state.wake_write, &event, 1);  // a full pipe drops it
  (void)ignored;
}

// The reset and the cursor's place sent with one write that does not wait:
// whatever the terminal does not take at once is dropped. Then the
// settings, which never wait. Async-signal-safe: fcntl, write, tcsetattr.
void restore_terminal_without_waiting() {
  if (!state.guarded.load()) return;
  char bytes[reset_room + home_room];
  int h = state.home_current.load();
  std::memcpy(bytes, state.reset, state.reset_length);
  std::memcpy(bytes + state.reset_length, state.home[h], state.home_length[h]);
  int flags = fcntl(state.tty, F_GETFL);
  bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (blocking) fcntl(state.tty, F_SETFL, flags | O_NONBLOCK);
  ssize_t ignored = write(state.tty, bytes, state.reset_length + state.home_length[h]);
  (void)ignored;
  if (blocking) fcntl(state.tty, F_SETFL, flags);
  tcsetattr(state.tty, TCSANOW, &state.cooked);
}

// Async-signal-safe: only tcsetattr and write. A terminal that hung up may
// still be there and take nothing: it is not waited on.
void restore_terminal() {
  if (!state.guarded.load()) return;
  if (state.hung_up.load()) {
    restore_terminal_without_waiting();
    return;
  }
  tcsetattr(state.tty, TCSANOW, &state.cooked);
  write_fully(state.tty, state.reset, state.reset_length);
  int h = state.home_current.load();
  write_fully(state.tty, state.home[h], state.home_length[h]);
}

// Keeps the bytes from `before` to `after` (counted from the program's next
// read) as taken in by the normal mode. A record the program has not taken
// yet grows to cover both.
void note_typed_while_stopped(size_t before, size_t after) {
  if (after <= before || !enter_becomes_line_feed(state.cooked)) return;
  uint64_t kept = state.typed_while_stopped.load();
  if (kept != 0) before = static_cast<size_t>(kept & 0xffffffffu);
  state.typed_while_stopped.store(static_cast<uint64_t>(before) |
                                  (static_cast<uint64_t>(after - before) << 32));
}

void restore_at_exit() {
  restore_terminal();
}

bool processor_fault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE;
}

void on_break(int) {
  int saved = errno;
  report(break_event);
  errno = saved;
}

void on_ending(int sig, siginfo_t* info, void*) {
  int saved = errno;
  restore_terminal();
  state.guarded.store(false);
  sigaction(sig, &state.previous[sig], nullptr);
  // A fault of the processor happens again when the handler returns, and
  // then meets the previous handling; a signal sent by someone is sent
  // again so that it takes its course.
  if (!processor_fault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved;
}

// The first request to stop is only recorded: the program ends in order
// when it next can. A second one of the same kind, while that ending runs,
// ends it at once, without waiting on the terminal; one of another kind
// (the SIGHUP that follows a SIGTERM) lets the ending run on.
void on_stop_request(int sig) {
  int saved = errno;
  if (sig == SIGHUP) state.hung_up.store(true);  // the terminal is likely gone
  int first = 0;
  if (state.stop_request.compare_exchange_strong(first, sig)) {
    report(stop_event);
  } else if (first == sig) {
    restore_terminal_without_waiting();
    state.guarded.store(false);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    raise(sig);  // delivered when the handler returns
  }
  errno = saved;
}

// The terminal is given back and the stop raised. Where the stop really
// happens the raise returns once SIGCONT came; in an orphaned process group
// the kernel discards it and the raise returns at once. Either way raw mode
// is taken back then, unless the program gave the terminal back meanwhile.
// What was typed in between went through the normal mode.
void on_stop(int) {
  int saved = errno;
  bool held = state.guarded.load() && state.raw_held.load();
  size_t unread_before = held ? bytes_waiting(state.tty) : 0;
  restore_terminal();
  raise_with_default_action(SIGTSTP);
  sigaction(SIGTSTP, &state.stop_action, nullptr);
  if (held && state.guarded.load() && state.raw_held.load()) {
    tcsetattr(state.tty, TCSANOW, &state.raw);
    note_typed_while_stopped(unread_before, bytes_waiting(state.tty));
    report(resume_event);
  }
  errno = saved;
}

void on_resize(int) {
  int saved = errno;
  report(resize_event);
  errno = saved;
}

// A SIGCONT changes no setting: raw mode comes back at the end of the stop
// that the program itself raised, and only then. Someone else may have
// drawn on the terminal (after SIGSTOP, say): it is drawn again.
void on_continue(int) {
  int saved = errno;
  if (state.guarded.load()) report(resume_event);
  errno = saved;
}

void replace(int sig, const struct sigaction& action, bool keep_ignored) {
  struct sigaction previous = {};
  sigaction(sig, nullptr, &previous);
  // A signal that the program was started with ignored (nohup) stays so.
  if (keep_ignored && previous.sa_handler == SIG_IGN) return;
  sigaction(sig, &action, &state.previous[sig]);
  state.replaced[sig] = true;
}

struct sigaction simple_action(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  bool expected = false;
  if (!state.owned.compare_exchange_strong(expected, true)) return;
  active_ = true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wake_read = fds[0];
    state.wake_write = fds[1];
  }
  std::memset(state.replaced, 0, sizeof state.replaced);
  state.stop_request.store(0);
  state.hung_up.store(false);
  state.typed_while_stopped.store(0);
  replace(SIGINT, simple_action(on_break), false);
  // A write to a closed pipe or past the file-size limit comes back short,
  // as a full disk does, instead of ending the program.
  replace(SIGPIPE, simple_action(SIG_IGN), false);
  replace(SIGXFSZ, simple_action(SIG_IGN), false);
  // With or without a terminal: the log must end with whole lines.
  // Without SA_RESTART: a write to a terminal that takes nothing is
  // interrupted, so the program can end without waiting on it.
  // One request's handler is never interrupted by another's, so the first
  // recorded is the first taken.
  struct sigaction stop_request_action = simple_action(on_stop_request);
  stop_request_action.sa_flags = 0;
  for (int sig : stop_signals) sigaddset(&stop_request_action.sa_mask, sig);
  for (int sig : stop_signals) replace(sig, stop_request_action, true);
}

TerminalSignals::~TerminalSignals() {
  if (!active_) return;
  unguard();
  // After a request to stop the ending is over here: requests that come
  // from now on wait, blocked, so that the one raised again at the exit is
  // the one recorded, not a later one meeting its default action.
  if (state.stop_request.load() != 0) {
    sigset_t requests;
    sigemptyset(&requests);
    for (int sig : stop_signals) sigaddset(&requests, sig);
    pthread_sigmask(SIG_BLOCK, &requests, nullptr);
  }
  for (int sig : handled_signals) {
    if (state.replaced[sig]) sigaction(sig, &state.previous[sig], nullptr);
    state.replaced[sig] = false;
  }
  if (state.wake_read >= 0) close(state.wake_read);
  if (state.wake_write >= 0) close(state.wake_write);
  state.wake_read = state.wake_write = -1;
  state.owned.store(false);
}

void TerminalSignals::guard(int fd, const termios& cooked, const termios& raw,
                            std::string_view reset) {
  if (!active_) return;
  state.guarded.store(false);
  state.tty = fd;
  state.cooked = cooked;
  state.raw = raw;
  state.reset_length = std::min(reset.size(), reset_room - 1);
  std::memcpy(state.reset, reset.data(), state.reset_length);
  state.home_length[0] = state.home_length[1] = 0;
  state.raw_held.store(true);
  state.guarded.store(true);

  for (int sig : ending_signals) {
    struct sigaction action = {};
    action.sa_sigaction = on_ending;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    if (!state.replaced[sig]) replace(sig, action, true);
  }
  if (!state.replaced[SIGTSTP]) {
    state.stop_action = simple_action(on_stop);
    replace(SIGTSTP, state.stop_action, true);
  }
  if (!state.replaced[SIGCONT]) replace(SIGCONT, simple_action(on_continue), false);
  if (!state.replaced[SIGWINCH]) replace(SIGWINCH, simple_action(on_resize), false);
  bool registered = false;
  if (exit_hook_registered.compare_exchange_strong(registered, true)) std::atexit(restore_at_exit);
}

void TerminalSignals::set_cursor_home(std::string_view text) {
  if (!active_) return;
  int next = 1 - state.home_current.load();
  size_t length = std::min(text.size(), home_room);
  std::memcpy(state.home[next], text.data(), length);
  state.home_length[next] = length;
  state.home_current.store(next);
}

void TerminalSignals::give_back_raw_mode() {
  if (active_) state.raw_held.store(false);
}

void TerminalSignals::unguard() {
  if (!active_) return;
  state.raw_held.store(false);
  state.guarded.store(false);
  for (int sig : ending_signals) {
    if (state.replaced[sig]) sigaction(sig, &state.previous[sig], nullptr);
    state.replaced[sig] = false;
  }
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) {
    if (state.replaced[sig]) sigaction(sig, &state.previous[sig], nullptr);
    state.replaced[sig] = false;
  }
}

void TerminalSignals::restore_now() {
  if (active_) restore_terminal();
}

void TerminalSignals::restore_without_waiting() {
  if (active_) restore_terminal_without_waiting();
}

int TerminalSignals::stop_request() const {
  return active_ ? state.stop_request.load() : 0;
}

const std::atomic<int>& TerminalSignals::stop_word() const {
  static const std::atomic<int> never{0};  // an inert object hears no request
  return active_ ? state.stop_request : never;
}

bool TerminalSignals::terminal_gone() const {
  return active_ && state.hung_up.load();
}

int TerminalSignals::wake_fd() const {
  return active_ ? state.wake_read : -1;
}

SignalEvents TerminalSignals::take_events() {
  SignalEvents events;
  if (!active_ || state.wake_read < 0) return events;
  char buffer[64];
  for (;;) {
    ssize_t n = read(state.wake_read, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == break_event) ++events.breaks;
      if (buffer[i] == resume_event) events.resumed = true;
      if (buffer[i] == resize_event) events.resized = true;
    }
  }
  return events;
}

TypedWhileStopped TerminalSignals::take_typed_while_stopped() {
  if (!active_) return {};
  uint64_t typed = state.typed_while_stopped.exchange(0);
  return TypedWhileStopped{static_cast<size_t>(typed & 0xffffffffu),
                           static_cast<size_t>(typed >> 32)};
}

StopsHeldOff::StopsHeldOff() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

StopsHeldOff::~StopsHeldOff() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int exit_status_after_stop(int status) {
  int sig = state.stop_request.load();
  if (sig == 0) return status;
  raise_with_default_action(sig);
  // Still here: the signal's default does not end this process (the first
  // process of a container ignores it).
  return 128 + sig;
}

}  // namespace mirdax::platform::host
