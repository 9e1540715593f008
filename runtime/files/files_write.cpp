// Writing text: write_line puts a line and its CR LF into the channel's
// buffer; the write-out hands the buffer to the system when it is full, at
// every line on a character device, and when the channel is closed.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

namespace {

constexpr uint8_t end_of_text = 26;
constexpr uint8_t line_end[] = {13, 10};

[[noreturn]] void fail_write(Runtime& rt, FileChannel& channel, const platform::DosResult& outcome,
                             bool closing) {
  RunError error = transfer_error_of(rt, channel, outcome);
  if (closing) discard_channel(rt, channel);
  raise_error(rt, error);
}

// Puts bytes into the buffer, writing it out first whenever it is full.
void put_bytes(Runtime& rt, FileChannel& channel, const uint8_t* bytes, size_t count) {
  if (count <= static_cast<size_t>(channel.buffer_size - channel.index)) {
    // The usual case, in one move: the bytes fit, so nothing is written out.
    if (count != 0) std::memcpy(channel.buffer.data() + channel.index, bytes, count);
    channel.index = static_cast<uint16_t>(channel.index + count);
    return;
  }
  while (count > 0) {
    if (channel.index == channel.buffer_size) write_out(rt, channel, false);
    size_t room = static_cast<size_t>(channel.buffer_size - channel.index);
    size_t taken = std::min(count, room);
    std::memcpy(channel.buffer.data() + channel.index, bytes, taken);
    channel.index = static_cast<uint16_t>(channel.index + taken);
    bytes += taken;
    count -= taken;
  }
}

// A character device takes no byte 26: it would end the text there.
void put_device_bytes(Runtime& rt, FileChannel& channel, const uint8_t* bytes, size_t count) {
  const uint8_t* end = bytes + count;
  while (bytes != end) {
    const uint8_t* mark = std::find(bytes, end, end_of_text);
    put_bytes(rt, channel, bytes, static_cast<size_t>(mark - bytes));
    bytes = mark == end ? end : mark + 1;
  }
}

}  // namespace

void write_out(Runtime& rt, FileChannel& channel, bool closing) {
  if (channel.cut_pending) {
    channel.cut_pending = false;
    platform::DosResult cut = rt.machine.write(channel.handle, {});
    if (!cut.ok()) fail_write(rt, channel, cut, closing);
  }
  uint16_t waiting = channel.index;
  channel.index = 0;
  if (waiting == 0) return;
  platform::DosResult written =
      rt.machine.write(channel.handle, std::span(channel.buffer.data(), waiting));
  if (!written.ok()) fail_write(rt, channel, written, closing);
  bool short_write =
      written.value < waiting && !(channel.console_output && written.value + 1 == waiting);
  if (short_write) {
    RunError error = channel.char_device ? RunError::DeviceIoError : RunError::DiskFull;
    discard_channel(rt, channel);
    raise_error(rt, error);
  }
}

void write_line(Runtime& rt, FileNumber number, ByteString text, Site site) {
  ServiceCall call(rt, site);
  FileChannel& channel = channel_for(rt, number);
  if (channel.mode == OpenMode::Input) raise_error(rt, RunError::BadFileMode);
  // The text's bytes stay where they are while they are copied: a write-out
  // does not touch the string store.
  std::string_view bytes = view_of(rt, text);
  const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
  if (channel.char_device) {
    put_device_bytes(rt, channel, first, bytes.size());
  } else {
    put_bytes(rt, channel, first, bytes.size());
  }
  put_bytes(rt, channel, line_end, sizeof line_end);
  release(rt, text);
  if (channel.char_device) write_out(rt, channel, false);
}

}  // namespace mirdax::runtime
