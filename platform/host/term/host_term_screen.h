// The text screen as the display memory holds it: a grid of cells, each a
// byte and its colour attribute, with the BIOS cursor and its shape. Rows
// that change are marked so that drawing can skip the others.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace mirdax::platform::host {

struct Cell {
  uint8_t byte = ' ';
  uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr uint8_t normal_attribute = 7;

class ScreenModel {
 public:
  explicit ScreenModel(VideoMode mode);

  VideoMode mode() const { return mode_; }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  CursorShape cursor_shape() const { return shape_; }
  // The row's bytes, for tests and diagnostics.
  std::string row_text(int row) const;

  // The video services. Cells outside the screen are left alone.
  void write_cell(int row, int column, uint8_t byte, uint8_t attribute);
  void write_run(int row, int column, std::span<const uint8_t> bytes, uint8_t attribute);
  void scroll_up(int top, int bottom, int lines, uint8_t attribute);
  void set_cursor(int row, int column);
  void set_cursor_shape(CursorShape shape);
  // The BIOS teletype at the cursor; true when the byte was the bell.
  bool teletype(uint8_t byte);

  // Rows changed since the marks were last cleared.
  bool row_changed(int row) const { return changed_rows_[static_cast<size_t>(row)]; }
  bool changed() const { return changed_; }
  void clear_changes();

 private:
  size_t index(int row, int column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(mode_.columns) +
           static_cast<size_t>(column);
  }
  bool on_screen(int row, int column) const {
    return row >= 0 && row < mode_.rows && column >= 0 && column < mode_.columns;
  }
  void mark_row(int row);
  void line_feed();

  VideoMode mode_;
  std::vector<Cell> cells_;
  std::vector<bool> changed_rows_;
  bool changed_ = true;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  CursorShape shape_ = CursorShape::Underline;
};

}  // namespace mirdax::platform::host
