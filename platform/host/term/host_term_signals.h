// The signals that concern the terminal. SIGINT sent from outside is the
// Ctrl-Break key; SIGPIPE is ignored; SIGWINCH reports a new window size.
// While a terminal is guarded, a signal that ends or stops the program
// first puts the terminal back the way the program found it, and
// continuing after a stop takes it over again.
#pragma once

#include <termios.h>

#include <string_view>

namespace mirdax::platform::host {

struct SignalEvents {
  int breaks = 0;        // SIGINTs received
  bool resumed = false;  // the program was continued after a stop
  bool resized = false;  // the terminal's window changed size
};

// One set of handlers for the process: while one object holds them, a
// second object is inert (no events, nothing guarded).
class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // From now on a fatal signal, a stop, or the end of the process sets `fd`
  // back to `cooked` and sends `reset` and then the cursor string; being
  // continued sets `raw` again; a change of the window's size is reported.
  // `reset` is cut to fit 255 bytes.
  void guard(int fd, const termios& cooked, const termios& raw, std::string_view reset);
  // The string that puts the cursor where the screen has it.
  void set_cursor_home(std::string_view text);
  void unguard();

  // Readable when a signal has reported something; -1 when inert.
  int wake_fd() const;
  SignalEvents take_events();

 private:
  bool active_ = false;
};

}  // namespace mirdax::platform::host
