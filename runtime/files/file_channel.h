// The channel behind each open file number, and the list of open channels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace mirdax::runtime {

// A number from 1 to 255 that names one open file.
using FileNumber = int;

// Bit values of the three modes a file is opened in.
enum class OpenMode : uint8_t { Input = 1, Output = 2, Append = 8 };
inline constexpr uint8_t output_modes = 2 | 8;

// Disk, or one of the device words a name can give.
enum class DeviceWord : uint8_t { Disk, Kybd, Scrn, Cons, Com1, Com2, Lpt1, Lpt2, Lpt3, Pipe };

// The buffer of a disk file; a character device of the system buffers one byte.
inline constexpr uint16_t disk_buffer_size = 512;

// The most bytes of a line that runs from a channel's buffer into the blocks
// after it that a bulk pass puts together: the rest of the buffer, then the
// longest string and the two bytes that tell where it ends.
inline constexpr size_t joined_line_room = disk_buffer_size + 32767 + 2;

struct FileChannel {
  uint8_t number = 0;
  OpenMode mode = OpenMode::Input;
  uint16_t handle = 0;
  DeviceWord device = DeviceWord::Disk;
  bool more_data = false;
  bool cut_pending = false;
  bool char_device = false;
  // The handle is the system's console output, which may take one byte
  // fewer than asked without that being a failure.
  bool console_output = false;
  uint16_t buffer_size = 0;
  uint16_t filled = 0;
  uint16_t index = 0;
  std::vector<uint8_t> buffer;
  std::string full_name;
  int block = -1;  // the channel's block in the data area, -1 for none
};

struct ChannelList {
  std::list<FileChannel> open;
  // A released channel, kept with the room of its buffer and name for the
  // next one made: a search opens a file for every entry of its list.
  std::list<FileChannel> spare;
  // Whether the source scan may pass over lines in bulk; tests turn it off
  // to read every line one by one and compare.
  bool bulk_reading = true;
  // The bytes of a line that runs from a channel's buffer into the blocks
  // after it, put together. Part of the record, so that a bulk pass never
  // allocates: where memory is short it goes on as reading line by line.
  std::array<uint8_t, joined_line_room> joined_line;
};

inline bool is_output_mode(OpenMode mode) {
  return (static_cast<uint8_t>(mode) & output_modes) != 0;
}

}  // namespace mirdax::runtime
