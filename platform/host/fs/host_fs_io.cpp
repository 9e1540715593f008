#include "platform/host/fs/host_fs_io.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirdax::platform::host {
namespace {

// Waits until a descriptor that said "try again" is ready; false if even
// waiting fails.
bool wait_until_ready(int fd, short events) {
  pollfd wanted{fd, events, 0};
  while (poll(&wanted, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `fd` is a pipe, FIFO or socket: a stream whose "try again" means
// that nothing is there yet.
bool fills_from_a_writer(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// One read that comes back with EAGAIN instead of waiting, where the stream
// can tell (pipes, FIFOs and sockets on current kernels); elsewhere, and
// where "try again" only means the data is not in memory yet, a plain read.
ssize_t read_unless_it_waits(int fd, std::span<uint8_t> buffer) {
  iovec where{buffer.data(), buffer.size()};
  ssize_t got = preadv2(fd, &where, 1, -1, RWF_NOWAIT);
  if (got >= 0 || errno == EINTR) return got;
  if (errno == EAGAIN && fills_from_a_writer(fd)) return got;
  if (errno != EAGAIN && errno != EOPNOTSUPP && errno != EINVAL) return got;
  return ::read(fd, buffer.data(), buffer.size());
}

}  // namespace

Transfer read_stream(int fd, std::span<uint8_t> buffer, const std::atomic<int>& stop_request) {
  if (buffer.empty()) return Transfer{};
  while (true) {
    // A request to stop interrupts a read that waits (its handler does not
    // restart calls); one that came just before it is seen here.
    if (stop_request.load(std::memory_order_relaxed) != 0) return Transfer{0, EINTR};
    ssize_t got = read_unless_it_waits(fd, buffer);
    if (got >= 0) return Transfer{static_cast<size_t>(got), 0};
    if (errno == EINTR) continue;
    return Transfer{0, errno};
  }
}

Transfer write_stream(int fd, std::span<const uint8_t> bytes) {
  Transfer done;
  while (done.count < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done.count, bytes.size() - done.count);
    if (put > 0) {
      done.count += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN && wait_until_ready(fd, POLLOUT)) continue;
    done.error = put < 0 ? errno : ENOSPC;
    break;
  }
  return done;
}

Transfer read_at(int fd, int64_t position, std::span<uint8_t> buffer) {
  // One call: the caller decides what a short count means.
  while (true) {
    ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(position));
    if (got >= 0) return Transfer{static_cast<size_t>(got), 0};
    if (errno != EINTR) return Transfer{0, errno};
  }
}

Transfer write_at(int fd, int64_t position, std::span<const uint8_t> bytes) {
  Transfer done;
  while (done.count < bytes.size()) {
    ssize_t put = ::pwrite(fd, bytes.data() + done.count, bytes.size() - done.count,
                           static_cast<off_t>(position + static_cast<int64_t>(done.count)));
    if (put > 0) {
      done.count += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    done.error = put < 0 ? errno : ENOSPC;
    break;
  }
  return done;
}

size_t ReadAhead::take(int64_t position, std::span<uint8_t> out) const {
  std::span<const uint8_t> kept = kept_from(position);
  size_t count = std::min(out.size(), kept.size());
  if (count != 0) std::memcpy(out.data(), kept.data(), count);
  return count;
}

std::span<const uint8_t> ReadAhead::kept_from(int64_t position) const {
  if (length_ == 0 || position < start_ || position >= start_ + static_cast<int64_t>(length_)) {
    return {};
  }
  size_t offset = static_cast<size_t>(position - start_);
  return std::span<const uint8_t>(bytes_.get() + offset, length_ - offset);
}

Transfer ReadAhead::fill(int fd, int64_t position) {
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  length_ = 0;
  Transfer got = read_at(fd, position, std::span(bytes_.get(), capacity));
  start_ = position;
  length_ = got.count;
  came_back_short_ = got.count < capacity;
  return got;
}

void ReadAhead::read_on_from(int fd, int64_t position) {
  std::span<const uint8_t> kept = kept_from(position);
  if (kept.empty()) {
    if (!came_back_short_at(position)) fill(fd, position);
    return;
  }
  if (came_back_short_) return;
  std::memmove(bytes_.get(), kept.data(), kept.size());
  start_ = position;
  length_ = kept.size();
  std::span<uint8_t> rest(bytes_.get() + length_, capacity - length_);
  Transfer got = read_at(fd, position + static_cast<int64_t>(length_), rest);
  length_ += got.count;
  came_back_short_ = got.count < rest.size();
}

}  // namespace mirdax::platform::host
