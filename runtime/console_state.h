// State of the screen model and of the reply buffer.
#pragma once

#include <cstdint>
#include <string>

namespace mirdax::runtime {

inline constexpr int max_reply_length = 255;
inline constexpr uint8_t text_attribute = 7;

struct ConsoleState {
  int columns = 80;  // W
  int rows = 25;     // H; the text window is rows 1 to H - 1
  int row = 1;       // cursor row, from 1
  int column = 1;    // cursor column, from 1; W + 1 is the pending wrap
  bool enhanced_keyboard = false;
  bool key_labels_shown = false;
  bool insert_mode = false;
  std::string reply;      // the reply being typed
  int reply_cursor = 0;   // index into reply
  int reply_row = 1;      // where the reply's first byte stands
  int reply_column = 1;
};

}  // namespace mirdax::runtime
