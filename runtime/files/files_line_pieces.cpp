// The pieces a line is gathered in, and their joining into one result.
#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

void LinePieces::add(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    size_t taken = std::min(count, static_cast<size_t>(piece_size - filled_));
    std::memcpy(piece_ + filled_, bytes, taken);
    filled_ += static_cast<int>(taken);
    bytes += taken;
    count -= taken;
    if (filled_ == piece_size) join_piece();
  }
}

void LinePieces::join_piece() {
  line_ = concat(rt_, line_, ByteString(reinterpret_cast<const char*>(piece_), piece_size));
  joined_ = true;
  filled_ = 0;
}

ByteString LinePieces::finish() {
  if (!joined_) {
    return store::make_result(rt_,
                              std::string_view(reinterpret_cast<const char*>(piece_), filled_));
  }
  // The last piece is joined together with its end mark, and the line cut
  // back to its true length, so the longest line that can be read is one
  // byte short of the longest string.
  int length = store::stored_length(rt_, line_) + filled_;
  int joined = length + 1;
  if (joined > max_string_length) raise_error(rt_, RunError::IllegalFunctionCall);
  // The joined line, end mark and all, must find room beside the line so
  // far; cut back, it takes only the room of its true length.
  if (!store::make_room(rt_.strings, store::link_size + store::padded(joined))) {
    raise_error(rt_, RunError::OutOfStringSpace);
  }
  uint8_t* to = nullptr;
  ByteString whole = store::new_result(rt_, static_cast<int16_t>(length), &to);
  std::string_view so_far = store::view_of(rt_, line_);
  std::memcpy(to, so_far.data(), so_far.size());
  if (filled_ > 0) std::memcpy(to + so_far.size(), piece_, static_cast<size_t>(filled_));
  store::release(rt_, line_);
  return whole;
}

}  // namespace mirdax::runtime
