#include "platform/host/fs/host_fs_gather.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace mirdax::platform::host {
namespace {

// Space is reserved this far ahead of the block that needs it, one call
// for four full sets of gathered bytes; where that much room is not left,
// only as far as one set reaches.
constexpr int64_t reservation_step = 4 * static_cast<int64_t>(GatheredWrites::capacity);
constexpr int64_t reservation_near_full = static_cast<int64_t>(GatheredWrites::capacity);

// The file-size limit (ulimit -f): a write that passes it comes back short.
// Read at every reservation, since the limit can be lowered meanwhile.
int64_t file_size_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int64_t>::max();
  }
  return static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, INT64_MAX));
}

// Reserves without changing the size: the blocks past the end stay unseen
// until they are written. Never the fallback that writes zeros.
int reserve_keeping_size(int fd, int64_t from, int64_t to) {
  int done;
  do {
    done =
        fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from));
  } while (done != 0 && errno == EINTR);
  return done == 0 ? 0 : errno;
}

}  // namespace

bool keeps_reservations(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  // ext2 and ext3 share ext4's number; their files without extents refuse
  // the reservation, and are then written block by block.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

bool holds_space_past_its_end(int64_t size, int64_t blocks_of_512, int64_t block_size) {
  if (block_size <= 0) block_size = 4096;
  int64_t needed = (size + block_size - 1) / block_size * block_size;
  return blocks_of_512 * 512 > needed;
}

bool GatheredWrites::can_take(int fd, int64_t position, size_t count) {
  if (state_ == State::Refused) return false;
  if (state_ == State::Unknown) {
    state_ = keeps_reservations(fd) ? State::Allowed : State::Refused;
    if (state_ == State::Refused) return false;
  }
  if (count == 0 || count > capacity) return false;
  if (length_ != 0 && position != start_ + static_cast<int64_t>(length_)) return false;
  if (!bytes_) {
    // Without room for the gathered bytes the file is written as before.
    bytes_.reset(new (std::nothrow) uint8_t[capacity]);
    if (!bytes_) {
      state_ = State::Refused;
      return false;
    }
  }
  int64_t end = position + static_cast<int64_t>(count);
  if (reserved_end_ != 0 && position >= reserved_from_ && end <= reserved_end_) return true;
  return reserve(fd, position, end);
}

bool GatheredWrites::reserve(int fd, int64_t position, int64_t end) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  // Bytes of the file itself are overwritten block by block.
  if (position < st.st_size) return false;
  int64_t limit = file_size_limit();
  if (end > limit) return false;  // the block meets the limit at its own write-out
  int64_t to = std::min(position + reservation_step, limit);
  int refused = reserve_keeping_size(fd, position, to);
  if ((refused == ENOSPC || refused == EDQUOT) && to > position + reservation_near_full) {
    to = position + reservation_near_full;
    refused = reserve_keeping_size(fd, position, to);
  }
  // A reservation that failed half-way may keep what it got (ext4, xfs).
  if (refused != EOPNOTSUPP) reserved_any_ = true;
  if (refused != 0) {
    // No room, no support or any other refusal: block by block from here.
    forget_reservation();
    state_ = State::Refused;
    return false;
  }
  reserved_from_ = position;
  reserved_end_ = to;
  return true;
}

void GatheredWrites::take(int64_t position, std::span<const uint8_t> bytes) {
  if (length_ == 0) start_ = position;
  std::memcpy(bytes_.get() + length_, bytes.data(), bytes.size());
  length_ += bytes.size();
}

Transfer GatheredWrites::write_out(int fd) {
  if (length_ == 0) return Transfer{};
  size_t length = length_;
  length_ = 0;
  return write_at(fd, start_, std::span<const uint8_t>(bytes_.get(), length));
}

void GatheredWrites::give_back_reservation(int fd) {
  if (!reserved_any_) return;
  reserved_any_ = false;
  forget_reservation();
  // Cutting a file at its own size frees what lies past its end and
  // changes none of its bytes.
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  while (ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
  }
}

}  // namespace mirdax::platform::host
