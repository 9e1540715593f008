// The simulated display: a text-mode video memory of bytes and attributes,
// the BIOS cursor, and the teletype that direct console output goes through.
// Coordinates outside the screen are clipped or ignored, never trusted.
#include "platform/sim/sim_machine.h"

#include <algorithm>

namespace mirdax::platform::sim {
namespace {

constexpr uint8_t blank = ' ';
constexpr uint8_t normal_attribute = 7;
// No text mode is larger; a bigger request is cut down rather than allocated.
constexpr int largest_side = 1000;

}  // namespace

bool SimMachine::on_screen(int row, int column) const {
  return row >= 0 && row < mode_.rows && column >= 0 && column < mode_.columns;
}

size_t SimMachine::cell(int row, int column) const {
  return static_cast<size_t>(row) * static_cast<size_t>(mode_.columns) +
         static_cast<size_t>(column);
}

void SimMachine::set_video_mode(int columns, int rows) {
  mode_ = VideoMode{std::clamp(columns, 1, largest_side), std::clamp(rows, 1, largest_side)};
  size_t size = static_cast<size_t>(mode_.columns) * static_cast<size_t>(mode_.rows);
  cells_.assign(size, blank);
  attributes_.assign(size, normal_attribute);
  cursor_row_ = 0;
  cursor_column_ = 0;
}

VideoMode SimMachine::video_mode() {
  return mode_;
}

void SimMachine::write_cell(int row, int column, uint8_t byte, uint8_t attribute) {
  if (!on_screen(row, column)) return;
  cells_[cell(row, column)] = byte;
  attributes_[cell(row, column)] = attribute;
}

// The cursor ends right after the run even when that is one past the last
// column; the bytes themselves never leave the row.
void SimMachine::write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute) {
  ++run_writes_;
  for (size_t i = 0; i < bytes.size(); ++i) {
    int64_t at = static_cast<int64_t>(column) + static_cast<int64_t>(i);
    if (at >= mode_.columns) break;
    if (at >= 0) write_cell(row, static_cast<int>(at), bytes[i], attribute);
  }
  cursor_row_ = row;
  int64_t end = static_cast<int64_t>(column) + static_cast<int64_t>(bytes.size());
  cursor_column_ = static_cast<int>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

// Zero lines, or as many lines as the block has, blank the whole block.
void SimMachine::scroll_up(int top, int bottom, int lines, uint8_t attribute) {
  top = std::max(top, 0);
  bottom = std::min(bottom, mode_.rows - 1);
  if (top > bottom || lines < 0) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  size_t width = static_cast<size_t>(mode_.columns);
  for (int row = top; row <= bottom; ++row) {
    int from = row + lines;
    if (from <= bottom) {
      std::copy_n(cells_.begin() + static_cast<ptrdiff_t>(cell(from, 0)), width,
                  cells_.begin() + static_cast<ptrdiff_t>(cell(row, 0)));
      std::copy_n(attributes_.begin() + static_cast<ptrdiff_t>(cell(from, 0)), width,
                  attributes_.begin() + static_cast<ptrdiff_t>(cell(row, 0)));
    } else {
      std::fill_n(cells_.begin() + static_cast<ptrdiff_t>(cell(row, 0)), width, blank);
      std::fill_n(attributes_.begin() + static_cast<ptrdiff_t>(cell(row, 0)), width, attribute);
    }
  }
}

void SimMachine::set_cursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

void SimMachine::set_cursor_shape(CursorShape shape) {
  cursor_shape_ = shape;
}

std::string SimMachine::row_text(int row) const {
  if (row < 0 || row >= mode_.rows) return {};
  auto start = cells_.begin() + static_cast<ptrdiff_t>(cell(row, 0));
  return std::string(start, start + mode_.columns);
}

std::string SimMachine::screen_text() const {
  std::string out;
  for (int row = 0; row < mode_.rows; ++row) {
    std::string text = row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (row > 0) out += '\n';
    out += text;
  }
  return out;
}

uint8_t SimMachine::attribute_at(int row, int column) const {
  return on_screen(row, column) ? attributes_[cell(row, column)] : 0;
}

// --- the teletype -------------------------------------------------------------

void SimMachine::console_output(uint8_t byte) {
  if (output_redirected_) {
    output_ += static_cast<char>(byte);
    return;
  }
  console_text_ += static_cast<char>(byte);
  teletype(byte);
}

// On the bottom row a line feed scrolls the whole screen.
void SimMachine::line_feed() {
  if (cursor_row_ >= mode_.rows - 1) {
    cursor_row_ = mode_.rows - 1;
    scroll_up(0, mode_.rows - 1, 1, normal_attribute);
  } else {
    ++cursor_row_;
  }
}

// As the BIOS teletype: CR, LF, backspace and the bell act; every other byte
// is shown at the cursor, which moves on and wraps to the next row. A cursor
// left off the screen (by write_run or set_cursor) is first brought back.
void SimMachine::teletype(uint8_t byte) {
  cursor_row_ = std::clamp(cursor_row_, 0, mode_.rows - 1);
  cursor_column_ = std::max(cursor_column_, 0);
  switch (byte) {
    case 7:
      ++bells_;
      return;
    case 8:
      cursor_column_ = std::min(cursor_column_, mode_.columns);
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case 10:
      line_feed();
      return;
    case 13:
      cursor_column_ = 0;
      return;
    default:
      break;
  }
  if (cursor_column_ >= mode_.columns) {
    cursor_column_ = 0;
    line_feed();
  }
  write_cell(cursor_row_, cursor_column_, byte, normal_attribute);
  if (++cursor_column_ >= mode_.columns) {
    cursor_column_ = 0;
    line_feed();
  }
}

}  // namespace mirdax::platform::sim
