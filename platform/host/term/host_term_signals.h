// The signals of the process. SIGINT sent from outside is the Ctrl-Break
// key; SIGPIPE and SIGXFSZ are ignored, so such a write comes back short;
// SIGWINCH reports a new window size. SIGTERM, SIGHUP and SIGQUIT ask the
// program to end: the first is recorded and wakes the program, which ends in
// order; a second one of the same kind while that runs ends it at once, one
// of another kind does not. While a terminal is guarded, a signal that ends
// or stops the program at once first puts the terminal back the way the
// program found it, and the end of a stop (continued, or discarded by the
// kernel) takes it over again.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string_view>

namespace mirdax::platform::host {

// Bytes that the terminal's normal mode took in while the program was
// stopped: `count` bytes, after the first `after` bytes still to be read.
struct TypedWhileStopped {
  size_t after = 0;
  size_t count = 0;
};

struct SignalEvents {
  int breaks = 0;        // SIGINTs received
  bool resumed = false;  // a stop ended, or a SIGCONT came: draw everything again
  bool resized = false;  // the terminal's window changed size
};

// One set of handlers for the process: while one object holds them, a
// second object is inert (no events, nothing guarded).
class TerminalSignals {
 public:
  TerminalSignals();
  // Puts the previous handling back; after a request to stop, further
  // requests are blocked from here to the exit, which raises the first.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // From now on a fatal signal, a stop, or the end of the process sets `fd`
  // back to `cooked` and sends `reset` and then the cursor string; the end
  // of a stop sets `raw` again; a change of the window's size is reported.
  // `reset` is cut to fit 255 bytes.
  void guard(int fd, const termios& cooked, const termios& raw, std::string_view reset);
  // The string that puts the cursor where the screen has it.
  void set_cursor_home(std::string_view text);
  // The program is giving the terminal back for good: from now on the end
  // of a stop leaves its settings alone.
  void give_back_raw_mode();
  void unguard();
  // Puts the guarded terminal back at once, as a fatal signal would, with
  // the strings prepared beforehand (nothing is allocated).
  void restore_now();
  // The same with a single write that does not wait, its failure ignored,
  // and then the settings: for a terminal that may be gone or take nothing.
  void restore_without_waiting();

  // The signal that asked the program to end, 0 while none came.
  int stop_request() const;
  // The word that holds it, for readers that look without a call.
  const std::atomic<int>& stop_word() const;
  // SIGHUP came: the terminal is likely gone, nothing more is read from it
  // and nothing sent to it but one try at its reset that does not wait.
  bool terminal_gone() const;

  // Readable when a signal has reported something; -1 when inert.
  int wake_fd() const;
  SignalEvents take_events();
  // What was typed while stopped since the last call, counted from the
  // program's next read of the terminal; take it with stops held off.
  TypedWhileStopped take_typed_while_stopped();

 private:
  bool active_ = false;
};

// Holds off SIGTSTP while it lives, so that reads of the terminal and the
// count of what was typed while stopped agree.
class StopsHeldOff {
 public:
  StopsHeldOff();
  ~StopsHeldOff();
  StopsHeldOff(const StopsHeldOff&) = delete;
  StopsHeldOff& operator=(const StopsHeldOff&) = delete;

 private:
  sigset_t previous_;
};

// The exit of a program that a stop request ended: the signal is raised
// again with its default action, so the parent sees it; if the process still
// lives, 128 + the signal's number. Without a stop request, `status`.
int exit_status_after_stop(int status);

}  // namespace mirdax::platform::host
