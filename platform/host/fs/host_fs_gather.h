// A disk file's write-outs gathered into larger writes. A block is taken
// into memory only where its space is already reserved in the file, in a
// way the file system keeps, and it lies wholly below the file-size limit:
// its own write-out could not have met a full disk, a quota or that limit,
// so accepting it early changes no outcome. Every other block is written at
// its own write-out, as before.
//
// Reservations are made with fallocate keeping the file's size, and only on
// file systems that honour them for later writes (ext4, xfs, tmpfs): copy-on-
// write file systems accept a reservation and may still fail the write, and
// an overlay hides what lies beneath it. Only blocks at or past the file's
// size are gathered (an append): overwriting existing bytes may need new
// space on some of them, shared extents for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/host/fs/host_fs_io.h"

namespace mirdax::platform::host {

class GatheredWrites {
 public:
  // At most this many bytes wait in memory; a killed run loses no more.
  static constexpr size_t capacity = 256 * 1024;

  // Whether `count` bytes written at `position` may join the gathered
  // ones: gathering is on for the file, they follow the gathered bytes, fit
  // beside them, and their space is reserved (reserving more if need be).
  // False means: write out what is gathered, then write these directly.
  bool can_take(int fd, int64_t position, size_t count);
  // Whether the bytes would fit beside those gathered; when not, the caller
  // writes the gathered ones out first.
  bool has_room_for(size_t count) const { return length_ + count <= capacity; }
  void take(int64_t position, std::span<const uint8_t> bytes);

  bool holds_bytes() const { return length_ != 0; }
  // Writes the gathered bytes at their place. They are gone afterwards
  // whatever the outcome: a failed write-out cannot be repeated.
  Transfer write_out(int fd);

  // The file was cut or rewritten: whatever was reserved may be gone.
  void forget_reservation() { reserved_end_ = reserved_from_ = 0; }
  bool may_hold_reservation() const { return reserved_any_; }
  // Gives back what may be reserved past the file's end (after the
  // gathered bytes are out); the file's bytes stay as they are.
  void give_back_reservation(int fd);

  // A write-out that no call could report (one made before a wait): the
  // errno it met, reported by the next call on the handle.
  int take_failure() {
    int error = failure_;
    failure_ = 0;
    return error;
  }
  void keep_failure(int error) { failure_ = error; }
  bool has_failure() const { return failure_ != 0; }

  // Gathering off: every block written at its own write-out.
  void refuse() { state_ = State::Refused; }

 private:
  enum class State : uint8_t { Unknown, Allowed, Refused };
  bool reserve(int fd, int64_t position, int64_t end);

  std::unique_ptr<uint8_t[]> bytes_;
  int64_t start_ = 0;  // the file position of the first gathered byte
  size_t length_ = 0;
  int64_t reserved_from_ = 0;  // a range that writes can rely on
  int64_t reserved_end_ = 0;
  bool reserved_any_ = false;  // something past the end may still be reserved
  State state_ = State::Unknown;
  int failure_ = 0;
};

// A file system whose reservations a later write can rely on, by the type
// that fstatfs reports for `fd`, and a regular file on it.
bool keeps_reservations(int fd);

// Whether disk files' write-outs are gathered where the file system keeps a
// reservation for them, or every block is written at its own write-out.
enum class WriteGathering : uint8_t { WhereReserved, Off };
// The program gathers; a test-only build of it links its own definition of
// this, alone in its file, to write every block at its own write-out.
WriteGathering write_gathering_by_default();

// A regular file whose blocks go past what its size needs: the reservation
// of an earlier run that was killed before it could give it back.
bool holds_space_past_its_end(int64_t size, int64_t blocks_of_512, int64_t block_size);

}  // namespace mirdax::platform::host
