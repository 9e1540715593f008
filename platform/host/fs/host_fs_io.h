// The Linux transfers behind the DOS read and write calls, with the retries
// that Linux asks for (interrupted calls, descriptors left non-blocking by
// another program) done here, so callers see only "done" or an errno.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mirdax::platform::host {

struct Transfer {
  size_t count = 0;  // bytes moved before the call stopped
  int error = 0;     // errno that stopped it early, 0 when it did not fail
};

// One read from a stream (pipe, FIFO, socket, device): whatever is there,
// at least one byte unless the stream has ended. Where nothing is there yet
// (another reader took what a wait saw) it ends with EAGAIN, so that the
// caller waits again, if the stream can tell without waiting (pipes, FIFOs
// and sockets on current kernels, descriptors left non-blocking); elsewhere
// the read waits, and is given up when a request to stop interrupts it.
// Once `stop_request` is set it ends without a byte, with EINTR.
Transfer read_stream(int fd, std::span<uint8_t> buffer, const std::atomic<int>& stop_request);
// Writes every byte to a stream unless it fails.
Transfer write_stream(int fd, std::span<const uint8_t> bytes);

// One read at `position`. A count short of the buffer is not the end of the
// file: files of /proc and sysfs, FUSE and network file systems read short
// before their end, and a file may grow. Only a count of 0 ends it.
Transfer read_at(int fd, int64_t position, std::span<uint8_t> buffer);
// Writes every byte at `position` unless the file cannot take them.
Transfer write_at(int fd, int64_t position, std::span<const uint8_t> bytes);

// The bytes of a disk file read ahead of its DOS position, so that the run
// time's small reads seldom reach the system. It never knows where the file
// ends: that is for a read made when the position gets there.
class ReadAhead {
 public:
  static constexpr size_t capacity = 64 * 1024;

  // Copies what is kept from `position` on into `out`; the count copied.
  size_t take(int64_t position, std::span<uint8_t> out) const;
  // The bytes kept from `position` on, lent rather than copied.
  std::span<const uint8_t> kept_from(int64_t position) const;
  // Reads a block at `position` into the keep; the transfer of that read.
  Transfer fill(int fd, int64_t position);
  // Makes the keep start at `position` and reads on after what it already
  // holds from there, so that a lender near the end of the keep has a whole
  // keep to lend. A failed read leaves what was held. After a read that came
  // back short, nothing is read: the file likely ends there, and the read
  // that finds out is left to the reads that the lent blocks stand for.
  void read_on_from(int fd, int64_t position);
  void clear() {
    length_ = 0;
    came_back_short_ = false;
  }
  // True when the last read into the keep came back short and `position` is
  // where its bytes end. Only a hint that the file may end there, never
  // taken as the end: it spares a read, never skips one that could find
  // bytes appended since.
  bool came_back_short_at(int64_t position) const {
    return came_back_short_ && position == start_ + static_cast<int64_t>(length_);
  }

 private:
  // Taken at the first fill and kept for the handle's life, also when a
  // closed handle is reused for the next file: `clear` empties the keep
  // without zeroing it, since zeroing 64 KiB per file would cost more than
  // reading it.
  std::unique_ptr<uint8_t[]> bytes_;
  int64_t start_ = 0;
  size_t length_ = 0;
  bool came_back_short_ = false;
};

}  // namespace mirdax::platform::host
