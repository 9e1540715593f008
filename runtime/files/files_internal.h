// Run-time private: the pieces that the file operations share. The channel
// list, the classing of the system's failures into RunErrors, and the byte
// and block movers of a channel's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/run_error.h"
#include "runtime/files/file_channel.h"
#include "runtime/names/names.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

// --- the channel list (file_channels.cpp) ------------------------------------

// The open channel of a number, or nullptr; any number may be asked. Inline,
// as every line read looks its channel up twice. A number names at most one
// channel, so the one opened last, the file being read as a rule, may be
// tried first.
inline FileChannel* find_channel(Runtime& rt, FileNumber number) {
  std::list<FileChannel>& open = rt.channels.open;
  if (!open.empty() && open.back().number == number) return &open.back();
  for (FileChannel& channel : open) {
    if (channel.number == number) return &channel;
  }
  return nullptr;
}
// The open channel of a number; 52 for a number outside 1 to 255 or not open.
inline FileChannel& channel_for(Runtime& rt, FileNumber number) {
  FileChannel* channel = number < 1 || number > 255 ? nullptr : find_channel(rt, number);
  if (channel == nullptr) raise_error(rt, RunError::BadFileNameOrNumber);
  return *channel;
}
// A new channel with its fields at zero and `more_data` set, in the list.
// `block_size` 0 makes a channel without a block (a device word); otherwise
// the block comes from the data area, and 7 is raised when there is none.
FileChannel& make_channel(Runtime& rt, FileNumber number, OpenMode mode, int block_size);
// Takes the channel out of the list and gives its block back. The channel's
// handle is left as it is.
void release_channel(Runtime& rt, FileChannel& channel);
// For a channel that fails while it is opened or closed: closes its handle,
// whatever the outcome, and releases it.
void discard_channel(Runtime& rt, FileChannel& channel);
// The block size of a disk channel: its fields, its buffer and its full name
// with the zero byte after it.
int disk_block_size(const std::string& full_name);

// --- failures (device_failure.cpp) -------------------------------------------

// The error of a critical-error notification, after the disk reset that a
// write-protected disk needs and the extended error on DOS 3.0 and later.
RunError critical_error_of(Runtime& rt, const platform::CriticalError& failure);
// 70 for a sharing or lock violation (DOS 3.0 and later), else 75.
RunError access_error_of(Runtime& rt);
// The error of a failed read, write or close on a channel: the critical
// error, 57 on a character device, else 70 or 75.
RunError transfer_error_of(Runtime& rt, const FileChannel& channel,
                           const platform::DosResult& outcome);
// Raises the error of a critical-error notification that struck a call made
// with no channel yet.
[[noreturn]] void raise_critical(Runtime& rt, const platform::CriticalError& failure);

// --- moving bytes (files_read.cpp, files_write.cpp) --------------------------

// take_byte when the buffer is used up or its next byte is 26.
bool take_byte_at_buffer_end(Runtime& rt, FileChannel& channel, uint8_t& byte);
// Takes the next byte of a disk channel into `byte`. False when there is
// none: the end of the data, or byte 26 on a channel without `char_device`.
// A failing read raises its error and leaves the channel open. A byte that
// waits in the buffer is taken here; the rest is left to the call above.
inline bool take_byte(Runtime& rt, FileChannel& channel, uint8_t& byte) {
  constexpr uint8_t end_of_text = 26;
  if (channel.more_data && channel.index != channel.filled) {
    uint8_t next = channel.buffer[channel.index];
    if (next != end_of_text || channel.char_device) {
      ++channel.index;
      byte = next;
      return true;
    }
  }
  return take_byte_at_buffer_end(rt, channel, byte);
}
inline void put_back_byte(FileChannel& channel) {
  --channel.index;
}

// Hands the waiting bytes to the system, cutting the file first when a cut
// is pending. With `closing`, a failure closes and releases the channel
// before its error is raised; otherwise only a short write does.
void write_out(Runtime& rt, FileChannel& channel, bool closing);

// Gathers the bytes of one line in pieces of 255 bytes. Each full piece is
// joined to the line so far with concat, so an ordinary line takes one piece
// and no join (files_line_pieces.cpp).
class LinePieces {
 public:
  static constexpr int piece_size = 255;

  explicit LinePieces(Runtime& rt) : rt_(rt) {}
  void add(uint8_t byte) {
    piece_[filled_++] = byte;
    if (filled_ == piece_size) join_piece();
  }
  void add(const uint8_t* bytes, size_t count);
  // The whole line as a new result.
  ByteString finish();

 private:
  void join_piece();

  Runtime& rt_;
  ByteString line_{};
  bool joined_ = false;
  int filled_ = 0;
  uint8_t piece_[piece_size + 1];  // one more: the end mark of the piece
};

// --- opening (files_open.cpp, files_append.cpp, files_devices.cpp) -----------

void open_disk_file(Runtime& rt, const std::string& full_name, FileNumber number, OpenMode mode);
// Sets the position of a new Append channel where its output starts.
void position_for_append(Runtime& rt, FileChannel& channel);
void open_device(Runtime& rt, const ResolvedName& name, FileNumber number, OpenMode mode);
// A line typed on the keyboard channel, as a new result.
ByteString read_keyboard_line(Runtime& rt);

}  // namespace mirdax::runtime
