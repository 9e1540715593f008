// The host machine's screen and keyboard: the BIOS video and keyboard
// services on the controlling terminal.
//
// The screen is a model of the PC's display memory, drawn into the terminal
// 1:1 from its top-left cell. Drawing is lazy: changes only mark cells, and
// present() sends the cells that differ from what the terminal shows. It is
// called before every wait for a key, at the end, and at most about every
// 30 ms while output keeps coming, so a long listing stays visible without
// costing a terminal write per byte.
//
// Without a controlling terminal (a process started under setsid, say) the
// screen lives in memory only, 80 x 25, and nobody sees it. Nobody can type
// either, so reading a key then returns Ctrl-Break (0/0) at once, which ends
// a prompt the way the break key does instead of waiting forever.
//
// The terminal is put into raw mode for the whole run and restored at the
// end, also when a signal ends or stops the program. Keys typed before the
// switch, and while the program was stopped, count as typed now: an Enter
// that the normal mode turned into a line feed is read as Enter.
//
// The screen keeps its start-up size when the window is resized; the
// window is drawn afresh with what fits of it. SIGINT sent from
// outside (kill -INT) is the Ctrl-Break key; it never ends the program.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/term/host_term_painter.h"
#include "platform/host/term/host_term_screen.h"
#include "platform/host/term/host_term_signals.h"
#include "platform/host/term/key_decoder.h"
#include "platform/machine.h"

namespace mirdax::platform::host {

class HostTerminal {
 public:
  // The controlling terminal (/dev/tty), or the in-memory screen when the
  // process has none. The terminal type is $TERM; glyphs go out in UTF-8
  // when the locale's character set is UTF-8.
  HostTerminal();
  // The in-memory screen, whether or not there is a terminal.
  struct InMemory {};
  explicit HostTerminal(InMemory);
  // A terminal that the caller opened (a pseudo-terminal in tests), of
  // terminfo type `term_name`. The caller keeps `fd` and closes it later.
  HostTerminal(int fd, const std::string& term_name, bool utf8);
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  // --- video ---------------------------------------------------------------
  VideoMode video_mode();
  void write_cell(int row, int column, uint8_t byte, uint8_t attribute);
  void write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute);
  void scroll_up(int top, int bottom, int lines, uint8_t attribute);
  void set_cursor(int row, int column);
  void set_cursor_shape(CursorShape shape);
  // The BIOS teletype at the cursor: CR to column 0, LF to the next row
  // (scrolling the whole screen at the bottom), 8 back one column, 7 rings
  // the terminal's bell; every other byte is shown as its glyph.
  void teletype(uint8_t byte);

  // --- keyboard --------------------------------------------------------------
  bool enhanced_keyboard() { return true; }
  std::optional<Key> peek_key(bool enhanced_functions);
  Key read_key(bool enhanced_functions);
  // Discards the decoded keys and the bytes still waiting in the terminal.
  void flush_typeahead();

  bool has_terminal() const { return terminal_; }
  // The signal that asked the program to end, 0 while none came. A wait for
  // a key then ends with Ctrl-Break; when the terminal is put away it is
  // restored without waiting on it, and after SIGHUP only its reset is
  // tried, once.
  int stop_request() const { return signals_.stop_request(); }
  const std::atomic<int>& stop_word() const { return signals_.stop_word(); }
  // Waits until `fd` can be read (bytes or its end), first bringing the
  // screen up to date with the cursor hidden, as the wait may be long. False
  // when a stop request came first.
  bool wait_for_readable(int fd);
  // Draws the pending changes now.
  void present();
  // Draws the pending changes if the last drawing is long enough ago; for
  // callers that run long without a screen call.
  void present_if_due();

  // The screen as the program wrote it (for tests).
  const ScreenModel& screen() const { return screen_; }

 private:
  using Clock = std::chrono::steady_clock;

  void take_over(int fd, const std::string& term_name, bool utf8);
  void changed() { present_if_due(); }
  void send();
  void leave_after_stop();
  void draw_last_screen();
  void stop_waiting_on_terminal();
  bool take_signal_events();
  void typed_in_normal_mode(size_t after, size_t count);
  void translate_typed_in_normal_mode(std::span<uint8_t> bytes);
  void read_available();
  void decode_pending();
  Clock::duration escape_time_left() const;
  void wait_for_input(Clock::duration limit);

  TerminalSignals signals_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool terminal_ = false;
  bool output_ok_ = false;
  bool input_ok_ = false;
  bool raw_mode_ = false;
  termios cooked_{};
  termios raw_{};

  ScreenModel screen_{VideoMode{}};
  std::optional<ScreenPainter> painter_;
  std::string ring_;
  int bells_ = 0;
  std::string leaving_;  // what gives the terminal back, made at the start
  // The bytes of one drawing, with room for the longest made at the start:
  // the last screen is drawn even when no memory is left.
  std::string out_;
  Clock::time_point last_present_ = Clock::now();
  Clock::time_point send_deadline_ = Clock::time_point::max();  // a terminal that takes nothing
  int saved_status_ = -1;  // the descriptor's flags before it was made non-blocking

  KeyDecoderSetup decoder_;
  std::vector<uint8_t> pending_;  // bytes not yet decoded
  // Of the bytes still to read, runs that raw mode took in (untouched) and
  // then the normal mode (translated): at the start and after a stop.
  struct TypedRun {
    size_t untouched = 0;
    size_t translated = 0;
  };
  std::deque<TypedRun> typed_runs_;
  std::deque<KeyPress> keys_;  // decoded, not yet read
  Clock::time_point last_byte_ = Clock::now();
};

}  // namespace mirdax::platform::host
