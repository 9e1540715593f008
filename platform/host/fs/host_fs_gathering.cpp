// The host file system's side of gathered write-outs: when a disk file's
// gathered blocks must reach the file (a full set, a write the reservation
// does not cover, the close, a cut, any open, read, seek or size query of
// the same file, a disk reset, a wait, the end), and how a failure found
// then is reported: by the call that wrote them out, or, where that call
// cannot report one (a wait), by the next call on the file's handle.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/fs/host_file_system.h"
#include "platform/host/fs/host_fs_errors.h"

namespace mirdax::platform::host {
namespace {

// A gathered write-out that failed. Room was reserved for its bytes, so
// finding none means another program cut the file under it: the disk wrote
// nothing of what it had taken.
DosResult gathered_failure(int error) {
  if (means_no_room(error) || error == EFBIG) {
    return DosResult::interrupted(CriticalError{critical_code::write_fault, false});
  }
  return transfer_failure(error, false);
}

template <typename Handle>
bool same_file(const Handle& handle, dev_t device, ino_t inode) {
  return handle.device == device && handle.inode == inode;
}

}  // namespace

void HostFileSystem::write_out_before_wait() {
  write_out_all_gathered(true);
}

std::optional<DosResult> HostFileSystem::gather(Handle& handle, std::span<const uint8_t> bytes) {
  // Blocks gathered through another handle on the file were written first.
  DosResult before = write_out_before_access(handle, true);
  if (!before.ok()) return before;
  GatheredWrites& gathered = handle.gathered;
  bool holder = gathered.holds_bytes() || holding_count_ < most_gathering;
  if (gathering_ == WriteGathering::WhereReserved && holder &&
      gathered.can_take(handle.fd, handle.position, bytes.size())) {
    if (!gathered.has_room_for(bytes.size())) {
      DosResult out = write_out_gathered(handle);
      if (!out.ok()) return out;
    }
    if (!gathered.holds_bytes()) hold(handle);
    gathered.take(handle.position, bytes);
    handle.position += static_cast<int64_t>(bytes.size());
    return DosResult::success(static_cast<uint32_t>(bytes.size()));
  }
  DosResult out = write_out_gathered(handle);
  if (!out.ok()) return out;
  return std::nullopt;
}

DosResult HostFileSystem::write_out_gathered(Handle& handle) {
  if (int kept = handle.gathered.take_failure(); kept != 0) return fail(gathered_failure(kept));
  if (!handle.gathered.holds_bytes()) return DosResult::success();
  release_hold(handle);
  Transfer put = handle.gathered.write_out(handle.fd);
  if (put.error != 0) return fail(gathered_failure(put.error));
  return DosResult::success();
}

DosResult HostFileSystem::write_out_before_access(Handle& accessed, bool writing) {
  if (accessed.gathered.has_failure()) return write_out_gathered(accessed);
  if (holding_count_ == 0) return DosResult::success();
  // A write through the same handle joins its own gathered blocks.
  return write_out_file(accessed.device, accessed.inode, writing ? &accessed : nullptr);
}

bool HostFileSystem::waits_for_write_out(const Handle& accessed) const {
  if (accessed.gathered.has_failure()) return true;
  for (size_t i = 0; i < holding_count_; ++i) {
    if (same_file(*holding_[i], accessed.device, accessed.inode)) return true;
  }
  return false;
}

DosResult HostFileSystem::write_out_file(dev_t device, ino_t inode, const Handle* except) {
  DosResult outcome = DosResult::success();
  for (size_t i = holding_count_; i-- > 0;) {
    Handle& holder = *holding_[i];
    if (&holder == except || !same_file(holder, device, inode)) continue;
    DosResult out = write_out_gathered(holder);
    if (outcome.ok()) outcome = out;
  }
  return outcome;
}

void HostFileSystem::write_out_all_gathered(bool keep_failures) {
  while (holding_count_ != 0) {
    Handle& holder = *holding_[holding_count_ - 1];
    release_hold(holder);
    Transfer put = holder.gathered.write_out(holder.fd);
    if (put.error != 0 && keep_failures) holder.gathered.keep_failure(put.error);
  }
}

DosResult HostFileSystem::finish_gathering(Handle& handle) {
  DosResult out = write_out_gathered(handle);
  handle.gathered.give_back_reservation(handle.fd);
  return out;
}

void HostFileSystem::forget_reservations_of(dev_t device, ino_t inode) {
  for (auto& [number, handle] : handles_) {
    if (handle.kind == Kind::DiskFile && same_file(handle, device, inode)) {
      handle.gathered.forget_reservation();
    }
  }
}

bool HostFileSystem::give_back_reservations_on(dev_t device) {
  bool any = false;
  for (auto& [number, handle] : handles_) {
    if (handle.kind != Kind::DiskFile || !handle.gathered.may_hold_reservation()) continue;
    if (device != 0 && handle.device != device) continue;
    if (handle.gathered.holds_bytes()) {
      release_hold(handle);
      Transfer put = handle.gathered.write_out(handle.fd);
      if (put.error != 0) handle.gathered.keep_failure(put.error);
    }
    handle.gathered.give_back_reservation(handle.fd);
    any = true;
  }
  return any;
}

void HostFileSystem::give_back_left_over(int fd, const struct stat& st, Access access) {
  if (gathering_ != WriteGathering::WhereReserved || access == Access::Read) return;
  if (!S_ISREG(st.st_mode) || !holds_space_past_its_end(st.st_size, st.st_blocks, st.st_blksize)) {
    return;
  }
  // What a handle of this run reserved is its own to give back.
  for (auto& [number, handle] : handles_) {
    if (handle.kind == Kind::DiskFile && same_file(handle, st.st_dev, st.st_ino) &&
        handle.gathered.may_hold_reservation()) {
      return;
    }
  }
  if (!keeps_reservations(fd)) return;
  while (ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
  }
}

void HostFileSystem::hold(Handle& handle) {
  holding_[holding_count_++] = &handle;
}

void HostFileSystem::release_hold(const Handle& handle) {
  for (size_t i = 0; i < holding_count_; ++i) {
    if (holding_[i] == &handle) {
      holding_[i] = holding_[--holding_count_];
      return;
    }
  }
}

}  // namespace mirdax::platform::host
