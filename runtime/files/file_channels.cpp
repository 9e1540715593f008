// The list of open channels: making a channel in its block of the data
// area, and releasing it. Finding one by its number is inline in
// files_internal.h.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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
  ChannelList& channels = rt.channels;
  if (channels.spare.empty()) {
    channels.open.emplace_back();
  } else {
    channels.open.splice(channels.open.end(), channels.spare, channels.spare.begin());
  }
  FileChannel& channel = channels.open.back();
  channel.number = static_cast<uint8_t>(number);
  channel.mode = mode;
  channel.more_data = true;
  channel.block = block;
  return channel;
}

void release_channel(Runtime& rt, FileChannel& channel) {
  if (channel.block >= 0) give_back_block(rt, channel.block);
  ChannelList& channels = rt.channels;
  for (auto it = channels.open.begin(); it != channels.open.end(); ++it) {
    if (&*it == &channel) {
      if (channels.spare.empty()) {
        // Every field starts at zero in the next channel made from it; the
        // buffer and the name keep their room.
        std::vector<uint8_t> buffer = std::move(channel.buffer);
        std::string full_name = std::move(channel.full_name);
        buffer.clear();
        full_name.clear();
        channel = FileChannel{};
        channel.buffer = std::move(buffer);
        channel.full_name = std::move(full_name);
        channels.spare.splice(channels.spare.end(), channels.open, it);
      } else {
        channels.open.erase(it);
      }
      return;
    }
  }
}

void discard_channel(Runtime& rt, FileChannel& channel) {
  if (channel.device == DeviceWord::Disk) (void)rt.machine.close(channel.handle);
  release_channel(rt, channel);
}

}  // namespace mirdax::runtime
