// A small terminal for tests: it plays back what the screen painter sends
// (cursor addressing, clearing, insert, automatic margins, UTF-8 text) into
// a grid of glyphs, the way a real terminal would, including the scroll
// that writing the bottom-right cell causes on a terminal with automatic
// margins and no late wrap.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace mirdax::platform::host::testing {

// Turns a byte stream into a grid that holds one string per cell, so a test can compare what a
// screen would show. Bytes enter through feed, which splits them into control characters, escape
// sequences and glyphs; escape finds where a sequence ends and hands CSI ones to control, while
// put stores a glyph and moves the cursor. All of them work on the same row, column and pending
// wrap. Nothing of an unfinished sequence is kept between calls, so one call to feed has to hold
// whole sequences.
class ReplayTerminal {
 public:
  ReplayTerminal(int columns, int rows, bool auto_margins, bool late_wrap)
      : columns_(columns),
        rows_(rows),
        auto_margins_(auto_margins),
        late_wrap_(late_wrap),
        grid_(static_cast<size_t>(rows), std::vector<std::string>(columns, " ")) {}

  void feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = escape(bytes, i);
      } else if (c == 7) {
        ++bells;
        ++i;
      } else if (c == '\r') {
        column = 0;
        pending_wrap_ = false;
        ++i;
      } else if (c == '\n') {
        // The column stays as it is, so a bare line feed moves straight down and a new line at the
        // left edge needs a carriage return as well.
        line_feed();
        ++i;
      } else if (c < 32) {
        ++i;  // SI, CAN and the like change nothing here
      } else {
        // The lead byte alone gives the length: 0xE2 is below 0xF0, so three bytes make one glyph.
        // A glyph fills one cell however many bytes it has.
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  std::string row_text(int r) const {
    std::string text;
    for (const std::string& g : grid_[static_cast<size_t>(r)]) text += g;
    return text;
  }
  const std::string& glyph(int r, int c) const {
    return grid_[static_cast<size_t>(r)][static_cast<size_t>(c)];
  }

  int row = 0;
  int column = 0;
  int bells = 0;
  int scrolls = 0;
  bool cursor_visible = true;
  int cursor_style = 0;  // DECSCUSR's number, 0 the terminal's own
  int cursor_size = 0;   // the Linux console's cursor size, 0 its own
  bool cursor_keys_application = false;
  bool keypad_application = false;
  std::vector<std::string> unknown;  // sequences this terminal does not know

 private:
  // Takes the index of the ESC and returns the index just after the sequence. A sequence cut off
  // by the end of the input is dropped by returning the size, which ends the loop in feed.
  size_t escape(std::string_view bytes, size_t i) {
    if (i + 1 >= bytes.size()) return bytes.size();
    char kind = bytes[i + 1];
    if (kind == '(' || kind == ')') return i + 3;  // character set choice
    if (kind == '=' || kind == '>') {              // keypad application mode
      keypad_application = kind == '=';
      return i + 2;
    }
    if (kind != '[') {
      unknown.emplace_back(bytes.substr(i, 2));
      return i + 2;
    }
    size_t j = i + 2;
    std::string params;
    // This range takes in the space as well as digits, semicolon and question mark, so for "ESC [
    // 2 space q" the space ends up last in params, where the 'q' case looks for it.
    while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
           static_cast<unsigned char>(bytes[j]) <= 0x3F) {
      params += bytes[j++];
    }
    if (j >= bytes.size()) return bytes.size();
    control(params, bytes[j]);
    // control sees the parameters but not the raw bytes, so it just raises the flag and the whole
    // sequence is recorded here. The flag must be cleared before the next sequence.
    if (final_unknown_) unknown.emplace_back(bytes.substr(i, j + 1 - i));
    final_unknown_ = false;
    return j + 1;
  }

  // "5;10" gives {5, 10} and an empty string gives {0}. There is at least one entry in the result,
  // which is why control may read n[0] unchecked.
  std::vector<int> numbers(const std::string& params) {
    std::vector<int> n;
    int value = 0;
    bool any = false;
    for (char c : params) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        n.push_back(any ? value : 0);
        value = 0;
        any = false;
      }
    }
    n.push_back(any ? value : 0);
    return n;
  }

  void control(const std::string& params, char final_byte) {
    bool priv = !params.empty() && params[0] == '?';
    std::vector<int> n = numbers(priv ? params.substr(1) : params);
    switch (final_byte) {
      case 'H':
        // Like a real terminal, an address past the edge stops at the edge.
        row = std::min(std::max(n[0], 1), rows_) - 1;
        // Addresses count from 1 and a missing one means 1. With 80 columns, "5;200" lands on row
        // 4, column 79.
        column = std::min(n.size() > 1 ? std::max(n[1], 1) : 1, columns_) - 1;
        pending_wrap_ = false;
        return;
      case 'J':
        // With 2 the whole grid is blanked; with 0 or no number, the cursor's row from its column
        // on, then the rows below in full. The cursor does not move.
        for (int r = (n[0] == 2 ? 0 : row); r < rows_; ++r) {
          for (int c = (r == row && n[0] != 2 ? column : 0); c < columns_; ++c) at(r, c) = " ";
        }
        return;
      case 'm':
        return;
      case '@': {
        auto& line = grid_[static_cast<size_t>(row)];
        // One cell goes in and one falls off the end, so the row keeps its width.
        line.insert(line.begin() + column, " ");
        line.pop_back();
        return;
      }
      case 'h':
      case 'l': {
        bool on = final_byte == 'h';
        for (int mode : n) {
          if (priv && mode == 25)
            cursor_visible = on;
          else if (priv && mode == 1)
            cursor_keys_application = on;
          else if (priv && mode == 7)
            margins_ = on;
          else if (!priv && mode == 4)
            insert_ = on;
          else if (!(priv && mode == 12) && !(!priv && mode == 34))
            final_unknown_ = true;
        }
        return;
      }
      case 'c':
        if (priv) {  // the Linux console's cursor sizes
          cursor_size = n[0];
          return;
        }
        break;
      case 'q':
        if (!priv && !params.empty() && params.back() == ' ') {
          cursor_style = n[0];
          return;
        }
        break;
      default:
        break;
    }
    final_unknown_ = true;
  }

  std::string& at(int r, int c) { return grid_[static_cast<size_t>(r)][static_cast<size_t>(c)]; }

  // On the last row the top row is discarded and a blank one added below, while the cursor stays
  // on the same row number.
  void line_feed() {
    pending_wrap_ = false;
    if (row + 1 < rows_) {
      ++row;
      return;
    }
    grid_.erase(grid_.begin());
    grid_.emplace_back(static_cast<size_t>(columns_), " ");
    ++scrolls;
  }

  void put(std::string glyph) {
    bool wrapping = margins_ && auto_margins_;
    // With late wrap on 80 columns, the 80th glyph leaves the cursor at column 79, and the wrap
    // happens here when the 81st arrives. A carriage return, line feed or cursor address in
    // between cancels it.
    if (pending_wrap_ && wrapping) {
      column = 0;
      line_feed();
    }
    pending_wrap_ = false;
    if (insert_) {
      auto& line = grid_[static_cast<size_t>(row)];
      line.insert(line.begin() + column, " ");
      line.pop_back();
    }
    at(row, column) = std::move(glyph);
    if (column + 1 < columns_) {
      ++column;
    } else if (wrapping && late_wrap_) {
      pending_wrap_ = true;
    } else if (wrapping) {
      column = 0;
      line_feed();
    }
  }

  int columns_;
  int rows_;
  bool auto_margins_;
  bool late_wrap_;
  bool margins_ = true;
  bool insert_ = false;
  bool pending_wrap_ = false;
  bool final_unknown_ = false;
  std::vector<std::vector<std::string>> grid_;
};

}  // namespace mirdax::platform::host::testing
