// The list of open channels: making a channel in its block of the data
// area, and releasing it. Finding one by its number is inline in
// files_internal.h.
#include <iterator>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

namespace {

// The bytes of a channel's own fields in its block: number, mode, handle,
// device word, flags, buffer size, filled count, index and the link to the
// next channel.
constexpr int channel_fields_size = 14;

}  // namespace

int disk_block_size(const std::string& full_name) {
  return channel_fields_size + disk_buffer_size + static_cast<int>(full_name.size()) + 1;
}

FileChannel& make_channel(Runtime& rt, FileNumber number, OpenMode mode, int block_size) {
  int block = -1;
  if (block_size > 0) {
    block = take_block(rt, block_size);
    if (block < 0) raise_error(rt, RunError::OutOfMemory);
  }
  FileChannel& channel = rt.channels.open.emplace_back();
  channel.number = static_cast<uint8_t>(number);
  channel.mode = mode;
  channel.more_data = true;
  channel.block = block;
  return channel;
}

void release_channel(Runtime& rt, FileChannel& channel) {
  if (channel.block >= 0) give_back_block(rt, channel.block);
  for (auto it = rt.channels.open.begin(); it != rt.channels.open.end(); ++it) {
    if (&*it == &channel) {
      rt.channels.open.erase(it);
      return;
    }
  }
}

void discard_channel(Runtime& rt, FileChannel& channel) {
  if (channel.device == DeviceWord::Disk) (void)rt.machine.close(channel.handle);
  release_channel(rt, channel);
}

}  // namespace mirdax::runtime
