#include "platform/host/term/host_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/host/term/host_term_terminfo.h"
#include "platform/host/term/host_term_tty.h"

namespace mirdax::platform::host {
namespace {

using namespace std::chrono_literals;

// Output that keeps coming is drawn at most this often.
constexpr auto present_interval = 30ms;
// An ESC with nothing after it for this long is the Esc key.
constexpr auto escape_pause = 25ms;
// After a stop request the terminal gets this long to take the last
// drawing and the reset; a terminal that takes nothing is left as it is.
constexpr auto leaving_limit = 500ms;

// CAN ends any escape sequence the terminal may be in the middle of, so
// that the reset after a signal is read as such.
constexpr char cancel_sequence = '\x18';

int milliseconds_of(std::chrono::steady_clock::duration d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 1000));
}

}  // namespace

HostTerminal::HostTerminal() {
  int fd = open_controlling_terminal();
  if (fd < 0) return;
  owns_fd_ = true;
  take_over(fd, terminal_type(), locale_uses_utf8());
}

HostTerminal::HostTerminal(InMemory) {}

HostTerminal::HostTerminal(int fd, const std::string& term_name, bool utf8) {
  take_over(fd, term_name, utf8);
}

void HostTerminal::take_over(int fd, const std::string& term_name, bool utf8) {
  fd_ = fd;
  if (!isatty(fd) || tcgetattr(fd, &cooked_) != 0) {
    if (owns_fd_) close(fd);
    fd_ = -1;
    owns_fd_ = false;
    return;
  }
  // An unknown or unusable terminal type is driven as a plain ANSI terminal.
  TerminalDescription description = load_terminal(term_name, fd).value_or(ansi_terminal());
  VideoMode fallback{description.width > 0 ? description.width : 80,
                     description.height > 0 ? description.height : 25};
  VideoMode mode = terminal_size(fd, fallback);
  screen_ = ScreenModel(mode);
  ring_ = description.strings.ring.empty() ? "\x07" : description.strings.ring;
  painter_.emplace(description.strings, utf8, mode);
  leaving_ = painter_->leaving();
  out_.reserve(painter_->longest_paint() + leaving_.size() + ring_.size());
  decoder_.sequences = std::move(description.sequences);
  decoder_.utf8 = utf8;

  raw_ = raw_settings(cooked_);
  signals_.guard(fd, cooked_, raw_, std::string(1, cancel_sequence) + leaving_);
  {
    // A stop between the switch and the count would be counted twice, here
    // and by the stop, and the reckoning of the two would lose what was
    // typed before the switch.
    StopsHeldOff stops_held_off;
    raw_mode_ = tcsetattr(fd, TCSANOW, &raw_) == 0;
    if (!raw_mode_) signals_.give_back_raw_mode();
    // What was typed before this moment went through the normal mode, which
    // may have turned Enter into a line feed.
    if (raw_mode_ && enter_becomes_line_feed(cooked_)) typed_in_normal_mode(0, bytes_waiting(fd));
  }
  terminal_ = true;
  output_ok_ = true;
  input_ok_ = true;
}

HostTerminal::~HostTerminal() {
  try {
    if (terminal_ && signals_.stop_request() != 0) {
      leave_after_stop();
    } else if (terminal_) {
      draw_last_screen();
      signals_.give_back_raw_mode();
      // A request to stop that came during the drawing: no wait for the
      // output to drain either.
      if (raw_mode_ && signals_.stop_request() != 0) {
        tcsetattr(fd_, TCSANOW, &cooked_);
      } else if (raw_mode_) {
        give_back_settings(fd_, cooked_);
      }
      signals_.unguard();
    }
  } catch (const std::bad_alloc&) {
    // No memory for the last drawing: the reset prepared at the start.
    signals_.give_back_raw_mode();
    signals_.restore_now();
    signals_.unguard();
  }
  if (owns_fd_ && fd_ >= 0) close(fd_);
}

// Whoever asked the program to stop may have stopped reading the terminal
// too: it gets the last drawing and the reset without any wait that could
// last. After a hang-up the terminal is likely gone: the reset is tried
// once, without waiting, and nothing is drawn.
void HostTerminal::leave_after_stop() {
  signals_.give_back_raw_mode();
  if (signals_.terminal_gone()) {
    output_ok_ = false;
    signals_.restore_without_waiting();
  } else {
    stop_waiting_on_terminal();
    draw_last_screen();
    if (saved_status_ >= 0) fcntl(fd_, F_SETFL, saved_status_);
  }
  // Putting the settings back sends nothing and never waits.
  if (raw_mode_) tcsetattr(fd_, TCSANOW, &cooked_);
  signals_.unguard();
}

// The screen as it stands, then the strings that give the terminal back.
void HostTerminal::draw_last_screen() {
  present();
  if (output_ok_) {
    out_ += leaving_;
    send();
  }
}

// From now on a write that the terminal does not take at once is waited for
// only until a deadline.
void HostTerminal::stop_waiting_on_terminal() {
  if (send_deadline_ != Clock::time_point::max()) return;
  send_deadline_ = Clock::now() + leaving_limit;
  saved_status_ = fcntl(fd_, F_GETFL);
  if (saved_status_ >= 0) fcntl(fd_, F_SETFL, saved_status_ | O_NONBLOCK);
}

// --- video ------------------------------------------------------------------

VideoMode HostTerminal::video_mode() {
  return screen_.mode();
}

void HostTerminal::write_cell(int row, int column, uint8_t byte, uint8_t attribute) {
  screen_.write_cell(row, column, byte, attribute);
  changed();
}

void HostTerminal::write_run(int row, int column, std::span<const uint8_t> bytes,
                             uint8_t attribute) {
  screen_.write_run(row, column, bytes, attribute);
  changed();
}

void HostTerminal::scroll_up(int top, int bottom, int lines, uint8_t attribute) {
  screen_.scroll_up(top, bottom, lines, attribute);
  changed();
}

void HostTerminal::set_cursor(int row, int column) {
  screen_.set_cursor(row, column);
  changed();
}

void HostTerminal::set_cursor_shape(CursorShape shape) {
  screen_.set_cursor_shape(shape);
  changed();
}

void HostTerminal::teletype(uint8_t byte) {
  if (screen_.teletype(byte)) ++bells_;
  changed();
}

// --- drawing ----------------------------------------------------------------

void HostTerminal::present() {
  take_signal_events();
  last_present_ = Clock::now();
  if (!output_ok_) {
    screen_.clear_changes();
    bells_ = 0;
    return;
  }
  painter_->paint(screen_, out_);
  screen_.clear_changes();
  // Bells go out in the room the drawing has, as many as there are.
  for (; bells_ > 0; --bells_) {
    if (out_.size() + ring_.size() > out_.capacity()) send();
    out_ += ring_;
  }
  signals_.set_cursor_home(painter_->cursor_home_of(screen_));
  send();
}

void HostTerminal::present_if_due() {
  if (!screen_.changed() && bells_ == 0) return;
  if (Clock::now() - last_present_ >= present_interval) present();
}

void HostTerminal::send() {
  // Once a stop is asked for, the terminal is never waited on for long.
  if (output_ok_ && !out_.empty() && signals_.stop_request() != 0) stop_waiting_on_terminal();
  size_t done = 0;
  while (output_ok_ && done < out_.size()) {
    ssize_t n = write(fd_, out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // A request to stop interrupts a terminal that takes nothing.
      if (signals_.stop_request() != 0) stop_waiting_on_terminal();
    } else if (n < 0 && errno == EAGAIN) {
      if (Clock::now() >= send_deadline_) {
        output_ok_ = false;  // the terminal takes nothing: give up on it
        break;
      }
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      output_ok_ = false;  // the terminal is gone; the screen lives on in memory
    }
  }
  out_.clear();
}

// --- keyboard ---------------------------------------------------------------

bool HostTerminal::take_signal_events() {
  SignalEvents events = signals_.take_events();
  if (signals_.terminal_gone()) output_ok_ = input_ok_ = false;
  for (int i = 0; i < events.breaks; ++i) keys_.push_back(keys::ctrl_break);
  if (!painter_) return false;
  if (events.resized) {
    // The screen keeps its size; the window shows what fits of it.
    painter_->resize(terminal_size(fd_, screen_.mode()));
  }
  if (events.resumed) {
    // Someone else used the terminal while the program was stopped.
    painter_->forget();
  }
  return events.resized || events.resumed;
}

// The bytes at the head of those still to read that the normal mode took in
// (`count` of them, after `after` bytes that raw mode took in) have their
// line feeds read as the Enter that was typed.
void HostTerminal::typed_in_normal_mode(size_t after, size_t count) {
  if (count == 0) return;
  size_t reckoned = 0;
  for (const TypedRun& run : typed_runs_) reckoned += run.untouched + run.translated;
  if (after < reckoned) {
    typed_runs_.clear();  // bytes went elsewhere (a flush): count afresh
    reckoned = 0;
  }
  typed_runs_.push_back(TypedRun{after - reckoned, count});
}

void HostTerminal::translate_typed_in_normal_mode(std::span<uint8_t> bytes) {
  size_t at = 0;
  while (at < bytes.size() && !typed_runs_.empty()) {
    TypedRun& run = typed_runs_.front();
    size_t skipped = std::min(run.untouched, bytes.size() - at);
    run.untouched -= skipped;
    at += skipped;
    size_t translated = std::min(run.translated, bytes.size() - at);
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + translated), uint8_t{'\n'},
                 uint8_t{'\r'});
    run.translated -= translated;
    at += translated;
    if (run.untouched == 0 && run.translated == 0) typed_runs_.pop_front();
  }
}

void HostTerminal::read_available() {
  // A stop taken between a read and its reckoning would count what was
  // typed meanwhile from the wrong byte.
  StopsHeldOff stops_held_off;
  TypedWhileStopped typed = signals_.take_typed_while_stopped();
  typed_in_normal_mode(typed.after, typed.count);
  uint8_t buffer[256];
  while (input_ok_) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (!(p.revents & POLLIN)) {
      input_ok_ = false;  // hung up
      return;
    }
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      input_ok_ = false;
      return;
    }
    translate_typed_in_normal_mode(std::span(buffer, static_cast<size_t>(n)));
    pending_.insert(pending_.end(), buffer, buffer + n);
    last_byte_ = Clock::now();
  }
}

HostTerminal::Clock::duration HostTerminal::escape_time_left() const {
  return std::max(Clock::duration::zero(), last_byte_ + escape_pause - Clock::now());
}

void HostTerminal::decode_pending() {
  bool complete = !input_ok_ || escape_time_left() == Clock::duration::zero();
  size_t taken = 0;
  while (taken < pending_.size()) {
    std::span<const uint8_t> rest(pending_.data() + taken, pending_.size() - taken);
    Decoded decoded = decode_key(rest, decoder_, complete);
    if (decoded.outcome == DecodeOutcome::NeedMore) break;
    if (decoded.outcome == DecodeOutcome::Key) keys_.push_back(decoded.key);
    taken += decoded.length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void HostTerminal::wait_for_input(Clock::duration limit) {
  pollfd watched[2];
  nfds_t count = 0;
  if (input_ok_) watched[count++] = {fd_, POLLIN, 0};
  if (signals_.wake_fd() >= 0) watched[count++] = {signals_.wake_fd(), POLLIN, 0};
  int timeout = limit == Clock::duration::max() ? -1 : milliseconds_of(limit);
  poll(watched, count, timeout);  // EINTR: a signal; the caller looks again
}

std::optional<Key> HostTerminal::peek_key(bool enhanced_functions) {
  present();
  read_available();
  decode_pending();
  // A sequence that has begun arriving is waited for, but only for the
  // short pause that tells a lone ESC from the start of a sequence.
  while (keys_.empty() && !pending_.empty()) {
    wait_for_input(escape_time_left());
    if (take_signal_events()) present();
    read_available();
    decode_pending();
  }
  if (keys_.empty()) return std::nullopt;
  return bios_key(keys_.front(), enhanced_functions);
}

Key HostTerminal::read_key(bool enhanced_functions) {
  present();
  for (;;) {
    if (take_signal_events()) present();
    if (signals_.stop_request() != 0) return bios_key(keys::ctrl_break, enhanced_functions);
    read_available();
    decode_pending();
    if (!keys_.empty()) {
      KeyPress key = keys_.front();
      keys_.pop_front();
      return bios_key(key, enhanced_functions);
    }
    if (!input_ok_) return bios_key(keys::ctrl_break, enhanced_functions);  // nobody can type
    wait_for_input(pending_.empty() ? Clock::duration::max() : escape_time_left());
  }
}

bool HostTerminal::wait_for_readable(int fd) {
  pollfd now{fd, POLLIN, 0};
  if (poll(&now, 1, 0) > 0) return true;
  // The model keeps its shape: the next drawing after the wait shows it.
  auto present_hidden = [this] {
    CursorShape shape = screen_.cursor_shape();
    screen_.set_cursor_shape(CursorShape::Hidden);
    present();
    screen_.set_cursor_shape(shape);
  };
  present_hidden();
  for (;;) {
    if (take_signal_events()) present_hidden();
    if (signals_.stop_request() != 0) return false;
    pollfd watched[2] = {{fd, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    if (poll(watched, count, -1) > 0 && watched[0].revents != 0) return true;
  }
}

void HostTerminal::flush_typeahead() {
  // A stop between the flush and the dropping of the count would have its
  // own count dropped, though what was typed during it is still to be read.
  StopsHeldOff stops_held_off;
  take_signal_events();
  if (input_ok_) tcflush(fd_, TCIFLUSH);
  signals_.take_typed_while_stopped();  // those bytes are gone too
  typed_runs_.clear();
  pending_.clear();
  keys_.clear();
}

}  // namespace mirdax::platform::host
