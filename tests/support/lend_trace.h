// The trace of reading a file in blocks of 512 bytes: for each block read
// or consumed, where it starts, its outcome and its bytes. Reading through
// lent blocks must give the trace that plain reads give.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace mirdax::test {

// A machine or file system with read, lend_blocks and consume_blocks.
// One plain read of a block, put in the trace; false once the reading is
// over (a failure or the end).
template <class Files>
bool trace_one_read(Files& files, uint16_t handle, uint64_t& position,
                    std::vector<std::string>& trace) {
  uint8_t block[platform::lent_block_size];
  platform::DosResult got = files.read(handle, block);
  std::string entry = std::to_string(position) + ":";
  if (!got.ok()) {
    trace.push_back(entry + "error " + std::to_string(got.error) +
                    (got.critical ? " critical" : ""));
    return false;
  }
  trace.push_back(entry + std::string(block, block + got.value));
  position += got.value;
  return got.value != 0;
}

template <class Files>
std::vector<std::string> plain_read_trace(Files& files, uint16_t handle) {
  std::vector<std::string> trace;
  uint64_t position = 0;
  while (trace_one_read(files, handle, position, trace)) {
  }
  return trace;
}

// The same reading, where each step lends what the machine holds and
// consumes a random part of it, or makes one plain read when nothing is lent.
template <class Files>
std::vector<std::string> lent_read_trace(Files& files, uint16_t handle, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> trace;
  uint64_t position = 0;
  for (;;) {
    std::span<const uint8_t> lent = files.lend_blocks(handle);
    size_t blocks = lent.size() / platform::lent_block_size;
    if (lent.size() % platform::lent_block_size != 0) {
      trace.push_back("lent a part of a block");
      return trace;
    }
    if (blocks == 0 || random() % 4 == 0) {
      if (!trace_one_read(files, handle, position, trace)) return trace;
      continue;
    }
    size_t count = 1 + random() % blocks;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* block = lent.data() + i * platform::lent_block_size;
      trace.push_back(std::to_string(position) + ":" +
                      std::string(block, block + platform::lent_block_size));
      position += platform::lent_block_size;
    }
    files.consume_blocks(handle, count);
  }
}

}  // namespace mirdax::test
