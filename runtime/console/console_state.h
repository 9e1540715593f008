// State of the screen model and of the reply buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirdax::runtime {

inline constexpr int max_reply_length = 255;
inline constexpr uint8_t text_attribute = 7;
// Characters typed quickly are put into the reply in batches of at most this
// many, and the reply is drawn again once for each batch.
inline constexpr int max_typed_batch = 16;

struct ConsoleState {
  int columns = 80;       // W
  int rows = 25;          // H; the text window is rows 1 to H - 1
  int row = 1;            // cursor row, from 1
  int column = 1;         // cursor column, from 1; W + 1 is the pending wrap
  int output_column = 1;  // column reached on redirected standard output
  bool enhanced_keyboard = false;
  bool key_labels_shown = false;
  bool insert_mode = false;
  std::string reply;     // the reply being typed
  int reply_cursor = 0;  // index into reply
  int reply_row = 1;     // where the reply's first byte stands; moves up as the window scrolls
  int reply_column = 1;
  std::string typed_batch;             // typed characters not yet put into the reply
  std::optional<uint8_t> input_ahead;  // a redirected input byte read to see if more wait
};

}  // namespace mirdax::runtime
