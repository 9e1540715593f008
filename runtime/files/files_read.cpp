// Reading text: taking bytes from a channel's buffer, read_line and at_end.
// Only CR ends a line; byte 26 ends the text of a disk file.
#include <span>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/errors/stop.h"
#include "runtime/files/files.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/byte_scan.h"
#include "runtime/strings/string_store_inline.h"

namespace mirdax::runtime {

namespace {

constexpr uint8_t carriage_return = 13;
constexpr uint8_t line_feed = 10;
constexpr uint8_t end_of_text = 26;

// The first byte in [at, end) that a line's scan stops at, or `end`; every
// other byte goes into the line as it is.
const uint8_t* find_stop(const uint8_t* at, const uint8_t* end) {
  return byte_scan::find_any_of<byte_scan::FastBlocks, 0, line_feed, carriage_return, end_of_text>(
      at, end);
}

// Fills the buffer from the current position. False at the end of the data.
// A character device may wait without end, or never end (an endless device
// never waits), so a stop request is looked for at each of its reads.
bool refill(Runtime& rt, FileChannel& channel) {
  std::span<uint8_t> room(channel.buffer.data(), channel.buffer_size);
  platform::DosResult got = channel.char_device ? read_unless_stopped(rt, channel.handle, room)
                                                : rt.machine.read(channel.handle, room);
  if (!got.ok()) raise_error(rt, transfer_error_of(rt, channel, got));
  if (got.value == 0) {
    channel.more_data = false;
    return false;
  }
  channel.filled = static_cast<uint16_t>(got.value);
  channel.index = 0;
  return true;
}

// After the CR that ends a line, the LF of a CR LF pair is used up. A
// character device of the system is no exception: its one-byte buffer keeps
// any other byte for the next line.
void use_up_line_feed(Runtime& rt, FileChannel& channel) {
  uint8_t next = 0;
  if (take_byte(rt, channel, next) && next != line_feed) put_back_byte(channel);
}

// Gathers one line, byte by byte, from a channel that has at least one byte
// left.
ByteString gather_line_in_pieces(Runtime& rt, FileChannel& channel) {
  LinePieces line(rt);
  // A CR right after LF bytes belongs to the line. A dropped byte 0 is as if
  // it were not there.
  bool after_line_feed = false;
  for (;;) {
    if (channel.index == channel.filled && (!channel.more_data || !refill(rt, channel))) {
      return line.finish();
    }
    const uint8_t* buffer = channel.buffer.data();
    const uint8_t* run = buffer + channel.index;
    const uint8_t* stop = find_stop(run, buffer + channel.filled);
    if (stop != run) {
      line.add(run, static_cast<size_t>(stop - run));
      after_line_feed = false;
    }
    channel.index = static_cast<uint16_t>(stop - buffer);
    if (channel.index == channel.filled) continue;

    uint8_t byte = *stop;
    ++channel.index;
    switch (byte) {
      case carriage_return:
        if (!after_line_feed) {
          use_up_line_feed(rt, channel);
          return line.finish();
        }
        line.add(byte);
        after_line_feed = false;
        break;
      case line_feed:
        line.add(byte);
        after_line_feed = true;
        break;
      case end_of_text:
        if (!channel.char_device) {
          put_back_byte(channel);
          channel.more_data = false;
          return line.finish();
        }
        line.add(byte);
        after_line_feed = false;
        break;
      default:  // byte 0 is never delivered
        break;
    }
  }
}

// Gathers one line from a channel that has at least one byte left. The
// usual line lies whole in the buffer, shorter than a piece, its CR followed
// by at least one more byte there: its bytes then go straight from the
// buffer into the result, which is what gathering them in pieces would
// give. Every other line is gathered in pieces.
ByteString gather_line(Runtime& rt, FileChannel& channel) {
  const uint8_t* buffer = channel.buffer.data();
  const uint8_t* run = buffer + channel.index;
  const uint8_t* end = buffer + channel.filled;
  const uint8_t* stop = find_stop(run, end);
  size_t length = static_cast<size_t>(stop - run);
  if (end - stop < 2 || *stop != carriage_return || length >= LinePieces::piece_size) {
    return gather_line_in_pieces(rt, channel);
  }
  channel.index = static_cast<uint16_t>(stop + 1 - buffer);
  // The byte after the CR waits in the buffer, so no refill can change the
  // line's bytes before they are copied.
  use_up_line_feed(rt, channel);
  return store::make_result(rt, std::string_view(reinterpret_cast<const char*>(run), length));
}

}  // namespace

bool take_byte_at_buffer_end(Runtime& rt, FileChannel& channel, uint8_t& byte) {
  if (!channel.more_data) return false;
  if (channel.index == channel.filled && !refill(rt, channel)) return false;
  byte = channel.buffer[channel.index++];
  if (byte == end_of_text && !channel.char_device) {
    put_back_byte(channel);
    channel.more_data = false;
    return false;
  }
  return true;
}

ByteString read_line(Runtime& rt, FileNumber number, Site site) {
  ServiceCall call(rt, site);
  FileChannel& channel = channel_for(rt, number);
  if (channel.mode != OpenMode::Input) raise_error(rt, RunError::InputPastEndOfFile);
  if (channel.device == DeviceWord::Kybd) return read_keyboard_line(rt);
  uint8_t first = 0;
  if (!take_byte(rt, channel, first)) raise_error(rt, RunError::InputPastEndOfFile);
  put_back_byte(channel);
  return gather_line(rt, channel);
}

bool at_end(Runtime& rt, FileNumber number, Site site) {
  ServiceCall call(rt, site);
  FileChannel& channel = channel_for(rt, number);
  if (channel.mode != OpenMode::Input) raise_error(rt, RunError::BadFileMode);
  if (channel.device == DeviceWord::Kybd) raise_error(rt, RunError::IllegalFunctionCall);
  uint8_t next = 0;
  if (!take_byte(rt, channel, next)) return true;
  put_back_byte(channel);
  return false;
}

}  // namespace mirdax::runtime
