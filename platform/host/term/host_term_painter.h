// Draws the screen model into a terminal: it remembers what the terminal
// shows and sends only the cells that differ, then places the cursor and
// sets its shape. The first drawing clears the terminal and starts afresh.
//
// The terminal's window may be smaller than the model (it was made smaller
// after start-up). It then shows the model's top rows while the cursor is
// among them, else the rows that end at the cursor's row; columns past its
// right edge are left out. Every cell is placed by cursor addressing, so
// the terminal's own wrapping and scrolling never move one.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/term/host_term_screen.h"
#include "platform/host/term/host_term_terminfo.h"

namespace mirdax::platform::host {

// How the bottom-right cell is written without the terminal scrolling.
enum class LastCellMethod : uint8_t {
  Direct,       // no automatic margins, or the wrap waits for the next byte
  MarginsOff,   // automatic margins switched off around it
  InsertShift,  // written one cell early, then pushed right by an insert
  Skipped,      // no safe way: the cell is not drawn
};

class ScreenPainter {
 public:
  ScreenPainter(TerminalStrings strings, bool utf8, VideoMode mode);

  // Appends to `out` what brings the terminal in line with `model`.
  void paint(const ScreenModel& model, std::string& out);
  // The terminal's contents are unknown (it was used by someone else): the
  // next paint clears it and draws everything.
  void forget();
  // The terminal's window has a new size: the next paint clears it and
  // draws into it what fits.
  void resize(VideoMode window);
  // Attributes back to normal, the cursor visible in the terminal's own
  // style, keypad-transmit mode off: for leaving, and for a stop.
  std::string leaving() const;
  // Where the cursor is put for the model, as a string to send; valid until
  // the next drawing.
  std::string_view cursor_home_of(const ScreenModel& model) const;
  // The most bytes that one paint can append: every cell of the screen at
  // most once, each with a cursor move and a change of attribute, and the
  // bytes around them. Room for them, kept from the start, lets the screen
  // be drawn when no memory is left.
  size_t longest_paint() const;

  LastCellMethod last_cell_method() const { return last_cell_; }
  const std::string& glyph(uint8_t byte) const { return glyphs_[byte]; }

 private:
  struct Position {
    int row = -1;  // -1: unknown
    int column = -1;
  };
  // Positions are in the window; model row = window row + top.
  Cell& shown(int row, int column);
  int top_of(const ScreenModel& model) const;
  Position cursor_in_window(const ScreenModel& model) const;
  void move_to(int row, int column, const ScreenModel& model, std::string& out);
  void use_attribute(uint8_t attribute, std::string& out);
  void emit(int row, int column, const ScreenModel& model, std::string& out);
  void emit_last_cell(const ScreenModel& model, std::string& out);
  void set_shape(CursorShape shape, std::string& out);

  TerminalStrings strings_;
  VideoMode mode_;
  VideoMode window_;  // the terminal's window
  VideoMode view_;    // the part of the model it shows: the smaller of the two
  LastCellMethod last_cell_ = LastCellMethod::Direct;
  std::array<std::string, 256> glyphs_;
  std::vector<Cell> shown_;
  bool fresh_ = true;   // nothing drawn yet: clear first
  int top_ = 0;         // the model row on the window's top row
  Position at_;         // the terminal's cursor
  int attribute_ = -1;  // the terminal's attribute, -1 unknown
  int shape_ = -1;      // the terminal's cursor shape, -1 unknown
};

}  // namespace mirdax::platform::host
