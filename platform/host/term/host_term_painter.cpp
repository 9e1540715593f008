/*
 * Turns the difference between a ScreenModel and a remembered copy of the terminal into control
 * strings and glyphs, appended to the caller's buffer; sending them is left to the caller. A paint
 * settles which model row is on top, clears if a fresh start is due, sends the differing cells,
 * and ends with the cursor and its shape. The remembered cells, position, attribute and shape
 * describe the terminal after those bytes, so they must be sent whole and in order, or forget must
 * come before the next paint.
 */
#include "platform/host/term/host_term_painter.h"

#include <algorithm>
#include <utility>

#include "platform/host/term/cp437.h"

namespace mirdax::platform::host {
namespace {

// Within a row, a gap of up to this many unchanged cells is sent again
// rather than jumped over: it costs no more than a cursor address.
constexpr int longest_resent_gap = 4;

// The PC's colour numbers (blue 1, red 4) in ANSI order (red 1, blue 4).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes the methods in order of preference. Switching margins off counts only if they can be
// switched on again, and the insert needs a column to the left of the corner, so a window one
// column wide falls through to Skipped.
LastCellMethod choose_last_cell(const TerminalStrings& s, VideoMode mode) {
  if (!s.auto_margins || s.late_wrap) return LastCellMethod::Direct;
  if (!s.margins_off.empty() && !s.margins_on.empty()) return LastCellMethod::MarginsOff;
  bool can_insert = !s.insert_blank.empty() || (!s.insert_on.empty() && !s.insert_off.empty());
  if (can_insert && mode.columns >= 2) return LastCellMethod::InsertShift;
  return LastCellMethod::Skipped;
}

// Without UTF-8 only bytes 32 to 126 pass as they are: 0x41 gives "A", 0xC4 gives "?". Control
// bytes become "?" too, so a line feed stored in a cell cannot move the terminal's cursor.
std::string glyph_text(uint8_t byte, bool utf8) {
  if (utf8) return cp437_utf8(byte);
  if (byte >= 32 && byte < 127) return std::string(1, static_cast<char>(byte));
  if (byte == 0 || byte == 255) return " ";  // the blank glyphs
  return "?";
}

}  // namespace

ScreenPainter::ScreenPainter(TerminalStrings strings, bool utf8, VideoMode mode)
    : strings_(std::move(strings)), mode_(mode), window_(mode), view_(mode) {
  for (int b = 0; b < 256; ++b) glyphs_[b] = glyph_text(static_cast<uint8_t>(b), utf8);
  resize(mode);
}

// The rows of shown_ are as wide as the view, not the model: in a view 60 columns wide, row 2,
// column 5 is at 2 * 60 + 5 = 125.
Cell& ScreenPainter::shown(int row, int column) {
  return shown_[static_cast<size_t>(row) * static_cast<size_t>(view_.columns) +
                static_cast<size_t>(column)];
}

void ScreenPainter::forget() {
  fresh_ = true;
}

void ScreenPainter::resize(VideoMode window) {
  // A size of zero or less becomes 1, so the view has a cell for the clamps and indexes below. A
  // model of 80 columns by 25 rows in a window of 100 by 20 gives a view of 80 by 20.
  window_ = {std::max(window.columns, 1), std::max(window.rows, 1)};
  view_ = {std::min(mode_.columns, window_.columns), std::min(mode_.rows, window_.rows)};
  last_cell_ = choose_last_cell(strings_, window_);
  shown_.assign(static_cast<size_t>(view_.columns) * static_cast<size_t>(view_.rows), Cell{});
  fresh_ = true;
}

// Leaves the remembered attribute and shape untouched, so once this has been sent, painting again
// needs forget first.
std::string ScreenPainter::leaving() const {
  return strings_.normal + strings_.show_cursor + strings_.own_cursor + strings_.keypad_off;
}

int ScreenPainter::top_of(const ScreenModel& model) const {
  int row = std::clamp(model.cursor_row(), 0, mode_.rows - 1);
  // With 10 window rows, cursor row 6 gives top 0, while row 14 gives 14 - 10 + 1 = 5 and shows
  // rows 5 to 14.
  return row < window_.rows ? 0 : row - window_.rows + 1;
}

ScreenPainter::Position ScreenPainter::cursor_in_window(const ScreenModel& model) const {
  int row = std::clamp(model.cursor_row(), 0, mode_.rows - 1) - top_of(model);
  // The model's cursor may stand just past its row after a run: column 80 of 80 is placed at 79.
  int column = std::clamp(model.cursor_column(), 0, view_.columns - 1);
  return {row, column};
}

std::string_view ScreenPainter::cursor_home_of(const ScreenModel& model) const {
  Position at = cursor_in_window(model);
  return cursor_text(strings_, at.row, at.column);
}

size_t ScreenPainter::longest_paint() const {
  auto longest = [](const auto& strings) {
    size_t most = 0;
    for (const std::string& s : strings) most = std::max(most, s.size());
    return most;
  };
  size_t glyph = longest(glyphs_);
  // The longest address has the most digits: the far corner's.
  size_t move = cursor_text(strings_, mode_.rows - 1, mode_.columns - 1).size();
  // Colours and reverse are alternatives in use_attribute, so the larger of the two is enough.
  size_t attribute = strings_.normal.size() + strings_.bold.size() +
                     std::max(longest(strings_.foreground) + longest(strings_.background),
                              strings_.reverse.size());
  size_t cell = move + attribute + glyph;
  // InsertShift addresses the cursor, sets an attribute and writes a glyph twice over, hence the
  // two extra cells.
  size_t last_cell = strings_.margins_off.size() + strings_.margins_on.size() +
                     strings_.insert_blank.size() + strings_.insert_on.size() +
                     strings_.insert_off.size() + 2 * cell;
  size_t fresh = strings_.normal.size() + strings_.keypad_on.size() + strings_.clear.size();
  size_t shape = strings_.show_cursor.size() + strings_.hide_cursor.size() +
                 std::max({strings_.underline_cursor.size(), strings_.block_cursor.size(),
                           strings_.strong_cursor.size()});
  // Counted from the model's size, which the view cannot exceed, so the bound still holds after a
  // resize.
  size_t cells = static_cast<size_t>(mode_.rows) * static_cast<size_t>(mode_.columns);
  return fresh + cells * cell + last_cell + move + shape;
}

void ScreenPainter::use_attribute(uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  // Attributes are built up from normal, which drops any bold, reverse or colour left from before.
  // For 0x1E that means normal, bold, foreground 6 as ANSI 3 and background 1 as ANSI 4. Bit 7 has
  // no effect.
  out += strings_.normal;
  attribute_ = attribute;
  if (attribute == normal_attribute) return;
  int fg = attribute & 7;
  int bg = (attribute >> 4) & 7;
  if (attribute & 8) out += strings_.bold;
  // An empty first colour string means no colours are sent: any background but 0 then shows as
  // reverse, and the foreground number is dropped.
  if (!strings_.foreground[0].empty()) {
    if (fg != 7) out += strings_.foreground[ansi_colour[fg]];
    if (bg != 0) out += strings_.background[ansi_colour[bg]];
  } else if (bg != 0) {
    out += strings_.reverse;
  }
}

void ScreenPainter::move_to(int row, int column, const ScreenModel& model, std::string& out) {
  if (at_.row == row && at_.column == column) return;
  // From column 10, a target of 14 resends cells 10 to 13, while 15 takes a cursor address. The
  // resent cells lie left of the target, so none is in the window's last column, where emit would
  // lose the position and the loop its count.
  if (at_.row == row && at_.column >= 0 && at_.column < column &&
      column - at_.column <= longest_resent_gap) {
    while (at_.column < column) emit(row, at_.column, model, out);
    return;
  }
  out += cursor_text(strings_, row, column);
  at_ = {row, column};
}

void ScreenPainter::emit(int row, int column, const ScreenModel& model, std::string& out) {
  const Cell& cell = model.cell(top_ + row, column);
  // Tested against the window, not the view: if the window is larger than the model, the model's
  // own corner is an ordinary cell.
  if (row == window_.rows - 1 && column == window_.columns - 1) {
    emit_last_cell(model, out);
  } else {
    use_attribute(cell.attribute, out);
    out += glyphs_[cell.byte];
    at_ = {row, column + 1};
  }
  // Recorded even when the corner was skipped, so later paints do not try it again until it
  // changes.
  shown(row, column) = cell;
  // After the window's last column the terminal's cursor is in no reliable
  // place.
  if (column == window_.columns - 1) at_ = {};
}

// Only reached when the view fills the window, so the window's corner is a
// cell of the model.
void ScreenPainter::emit_last_cell(const ScreenModel& model, std::string& out) {
  int row = window_.rows - 1;
  int column = window_.columns - 1;
  const Cell& last = model.cell(top_ + row, column);
  switch (last_cell_) {
    case LastCellMethod::Direct:
      use_attribute(last.attribute, out);
      out += glyphs_[last.byte];
      break;
    case LastCellMethod::MarginsOff:
      out += strings_.margins_off;
      use_attribute(last.attribute, out);
      out += glyphs_[last.byte];
      out += strings_.margins_on;
      break;
    case LastCellMethod::InsertShift: {
      // Write the last cell one to the left, then insert the cell before it
      // there, which pushes the last one into the corner.
      const Cell& before = model.cell(top_ + row, column - 1);
      out += cursor_text(strings_, row, column - 1);
      use_attribute(last.attribute, out);
      out += glyphs_[last.byte];
      out += cursor_text(strings_, row, column - 1);
      use_attribute(before.attribute, out);
      // The single insert string is preferred; insert mode must be ended after its glyph, or later
      // glyphs would push cells along instead of replacing them.
      if (!strings_.insert_blank.empty()) {
        out += strings_.insert_blank;
        out += glyphs_[before.byte];
      } else {
        out += strings_.insert_on;
        out += glyphs_[before.byte];
        out += strings_.insert_off;
      }
      shown(row, column - 1) = before;
      break;
    }
    case LastCellMethod::Skipped:
      break;
  }
}

void ScreenPainter::set_shape(CursorShape shape, std::string& out) {
  if (shape_ == static_cast<int>(shape)) return;
  shape_ = static_cast<int>(shape);
  switch (shape) {
    case CursorShape::Hidden:
      out += strings_.hide_cursor;
      break;
    case CursorShape::Underline:
      out += strings_.show_cursor;
      out += strings_.underline_cursor;
      break;
    case CursorShape::LowerHalf:
      // A terminal that cannot choose the cursor's look at least shows its
      // very-visible form, which follows the plain form that makes it
      // visible (some terminals' very-visible form only changes the look).
      out += strings_.show_cursor;
      out += strings_.block_cursor.empty() ? strings_.strong_cursor : strings_.block_cursor;
      break;
  }
}

void ScreenPainter::paint(const ScreenModel& model, std::string& out) {
  int top = top_of(model);
  // When the top row moves, each window row stands for another model row and the change marks no
  // longer tell what differs. All rows are then compared, but still only differing cells are sent.
  bool everything = fresh_ || top != top_;
  top_ = top;
  if (fresh_) {
    // Normal comes before the clear because many terminals clear to the current background colour.
    out += strings_.normal;
    attribute_ = normal_attribute;
    out += strings_.keypad_on;
    out += strings_.clear;
    // A cleared screen is taken as default cells, so model cells equal to Cell{} are not sent.
    std::fill(shown_.begin(), shown_.end(), Cell{});
    at_ = {0, 0};
    shape_ = -1;
    fresh_ = false;
  }
  for (int r = 0; r < view_.rows; ++r) {
    // The marks are only read here; the model is const, so clearing them falls to the caller.
    if (!everything && !model.row_changed(top_ + r)) continue;
    for (int c = 0; c < view_.columns; ++c) {
      if (model.cell(top_ + r, c) == shown(r, c)) continue;
      if (r == window_.rows - 1 && c == window_.columns - 1 &&
          last_cell_ == LastCellMethod::InsertShift) {
        emit(r, c, model, out);  // places the cursor itself
        continue;
      }
      move_to(r, c, model, out);
      emit(r, c, model, out);
    }
  }
  Position cursor = cursor_in_window(model);
  // The position is unknown after a cell in the window's last column, so the address is then
  // always sent.
  if (at_.row != cursor.row || at_.column != cursor.column) {
    out += cursor_text(strings_, cursor.row, cursor.column);
    at_ = cursor;
  }
  set_shape(model.cursor_shape(), out);
}

}  // namespace mirdax::platform::host
