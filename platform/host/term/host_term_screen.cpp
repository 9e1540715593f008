#include "platform/host/term/host_term_screen.h"

#include <algorithm>

namespace mirdax::platform::host {

ScreenModel::ScreenModel(VideoMode mode)
    : mode_{std::max(mode.columns, 1), std::max(mode.rows, 1)},
      cells_(static_cast<size_t>(mode_.columns) * static_cast<size_t>(mode_.rows)),
      changed_rows_(static_cast<size_t>(mode_.rows), true) {}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  if (row < 0 || row >= mode_.rows) return text;
  for (int c = 0; c < mode_.columns; ++c) text += static_cast<char>(cell(row, c).byte);
  return text;
}

void ScreenModel::mark_row(int row) {
  changed_rows_[static_cast<size_t>(row)] = true;
  changed_ = true;
}

void ScreenModel::clear_changes() {
  std::fill(changed_rows_.begin(), changed_rows_.end(), false);
  changed_ = false;
}

void ScreenModel::write_cell(int row, int column, uint8_t byte, uint8_t attribute) {
  if (!on_screen(row, column)) return;
  Cell& target = cells_[index(row, column)];
  Cell wanted{byte, attribute};
  if (target == wanted) return;
  target = wanted;
  mark_row(row);
}

void ScreenModel::write_run(int row, int column, std::span<const uint8_t> bytes,
                            uint8_t attribute) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    write_cell(row, column + static_cast<int>(i), bytes[i], attribute);
  }
  // The cursor ends after the run; past the last column it stands just
  // beyond the row until it is placed again.
  set_cursor(row, column + static_cast<int>(bytes.size()));
}

void ScreenModel::scroll_up(int top, int bottom, int lines, uint8_t attribute) {
  top = std::max(top, 0);
  bottom = std::min(bottom, mode_.rows - 1);
  if (top > bottom) return;
  int height = bottom - top + 1;
  // Zero lines, or more than the block holds, blank the whole block.
  if (lines <= 0 || lines > height) lines = height;
  auto row_begin = [this](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0));
  };
  std::copy(row_begin(top + lines), row_begin(bottom + 1), row_begin(top));
  std::fill(row_begin(bottom + 1 - lines), row_begin(bottom + 1), Cell{' ', attribute});
  for (int r = top; r <= bottom; ++r) mark_row(r);
}

void ScreenModel::set_cursor(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  cursor_row_ = row;
  cursor_column_ = column;
  changed_ = true;
}

void ScreenModel::set_cursor_shape(CursorShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  changed_ = true;
}

void ScreenModel::line_feed() {
  if (cursor_row_ + 1 < mode_.rows) {
    set_cursor(cursor_row_ + 1, cursor_column_);
    return;
  }
  // At the bottom the whole screen moves up; the new row takes the colour
  // of the cell under the cursor, as the BIOS does.
  int column = std::clamp(cursor_column_, 0, mode_.columns - 1);
  int row = std::clamp(cursor_row_, 0, mode_.rows - 1);
  scroll_up(0, mode_.rows - 1, 1, cell(row, column).attribute);
  set_cursor(mode_.rows - 1, cursor_column_);
}

bool ScreenModel::teletype(uint8_t byte) {
  switch (byte) {
    case 7:
      return true;
    case 8:
      if (cursor_column_ > 0) set_cursor(cursor_row_, std::min(cursor_column_, mode_.columns) - 1);
      return false;
    case 10:
      line_feed();
      return false;
    case 13:
      set_cursor(cursor_row_, 0);
      return false;
    default:
      break;
  }
  if (cursor_column_ >= mode_.columns) {  // a cursor left beyond the row
    set_cursor(cursor_row_, 0);
    line_feed();
  }
  int row = std::clamp(cursor_row_, 0, mode_.rows - 1);
  int column = std::max(cursor_column_, 0);
  // The teletype keeps the colour that the cell already has.
  write_cell(row, column, byte, cell(row, column).attribute);
  set_cursor(row, column + 1);
  if (cursor_column_ >= mode_.columns) {
    set_cursor(cursor_row_, 0);
    line_feed();
  }
  return false;
}

}  // namespace mirdax::platform::host
