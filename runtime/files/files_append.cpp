// Where an appended file's output starts: at the byte 26 that ends its text,
// when one stands in its last 128 bytes, or else at its end.
#include <cstring>
#include <span>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

using platform::DosResult;
using platform::SeekFrom;

// Only the tail of the file is searched for its end mark.
constexpr uint32_t end_mark_reach = 128;
constexpr uint8_t end_of_text = 26;

[[noreturn]] void fail_opening(Runtime& rt, FileChannel& channel, RunError error) {
  discard_channel(rt, channel);
  raise_error(rt, error);
}

uint32_t seek_or_fail(Runtime& rt, FileChannel& channel, int32_t offset, SeekFrom from) {
  DosResult moved = rt.machine.seek(channel.handle, offset, from);
  if (!moved.ok()) {
    fail_opening(
        rt, channel,
        moved.critical ? critical_error_of(rt, *moved.critical) : RunError::BadRecordNumber);
  }
  return moved.value;
}

}  // namespace

void position_for_append(Runtime& rt, FileChannel& channel) {
  uint32_t length = seek_or_fail(rt, channel, 0, SeekFrom::End);
  if (length == 0) return;
  uint32_t position = length > end_mark_reach ? length - end_mark_reach : 0;
  seek_or_fail(rt, channel, static_cast<int32_t>(position), SeekFrom::Start);
  for (;;) {
    DosResult got = rt.machine.read(channel.handle, std::span(channel.buffer));
    if (!got.ok()) fail_opening(rt, channel, transfer_error_of(rt, channel, got));
    if (got.value == 0) break;
    const void* mark = std::memchr(channel.buffer.data(), end_of_text, got.value);
    if (mark != nullptr) {
      position += static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - channel.buffer.data());
      break;
    }
    position += got.value;
  }
  // The first byte written replaces the end mark; bytes after it stay until
  // output reaches them.
  seek_or_fail(rt, channel, static_cast<int32_t>(position), SeekFrom::Start);
  channel.filled = 0;
  channel.index = 0;
}

}  // namespace mirdax::runtime
