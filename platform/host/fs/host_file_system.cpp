#include "platform/host/fs/host_file_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/host/fs/host_fs_errors.h"
#include "platform/host/fs/host_fs_name_walk.h"

namespace mirdax::platform::host {
namespace {

constexpr uint8_t drive_c = 2;
constexpr int64_t largest_position = 0xFFFFFFFF;

int open_flags(Access access) {
  switch (access) {
    case Access::Read:
      return O_RDONLY;
    case Access::Write:
      return O_WRONLY;
    case Access::ReadWrite:
      break;
  }
  return O_RDWR;
}

// Terminals, devices, FIFOs and sockets are character devices to DOS;
// regular files and block devices are disk files.
bool is_stream(mode_t mode) {
  return !S_ISREG(mode) && !S_ISBLK(mode);
}

// One read, repeated only when a signal interrupted it.
Transfer read_once(int fd, std::span<uint8_t> buffer) {
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return Transfer{static_cast<size_t>(n), 0};
    if (errno != EINTR) return Transfer{0, errno};
  }
}

}  // namespace

bool ConsoleDevice::wait_for_readable(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  while (poll(&wanted, 1, -1) < 0 && errno == EINTR) {
  }
  return true;
}

const std::atomic<int>& ConsoleDevice::stop_word() {
  static const std::atomic<int> never{0};
  return never;
}

HostFileSystem::HostFileSystem(ConsoleDevice& con, WriteGathering gathering)
    : con_(con), gathering_(gathering) {
  Handle input;
  input.kind = Kind::StandardInput;
  input.fd = STDIN_FILENO;
  input.access = Access::Read;
  handles_[standard_input] = std::move(input);
  Handle output;
  output.kind = Kind::StandardOutput;
  output.fd = STDOUT_FILENO;
  output.access = Access::Write;
  handles_[standard_output] = std::move(output);
  standard_output_handle_ = &handles_[standard_output];
}

HostFileSystem::~HostFileSystem() {
  flush_output();
  for (auto& [number, handle] : handles_) {
    if (handle.kind == Kind::DiskFile) (void)finish_gathering(handle);
    if (handle.kind == Kind::DiskFile || handle.kind == Kind::HostDevice) ::close(handle.fd);
  }
}

uint8_t HostFileSystem::current_drive() {
  return drive_c;
}

DosResult HostFileSystem::current_directory(uint8_t drive, std::string& directory) {
  if (drive != drive_c) return fail(DosResult::failure(dos_error::invalid_drive));
  start_name_call();
  if (current_dos_directory_) {
    directory = *current_dos_directory_;
    return DosResult::success();
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') {
    return fail(DosResult::failure(dos_error::path_not_found));
  }
  // Each host component is named as DOS sees it in its parent directory.
  std::string dos;
  std::string parent = "/";
  std::string_view rest = cwd + 1;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string name(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    if (!dos.empty()) dos.push_back('\\');
    dos += views_.dos_name_of(parent, name);
    if (parent.back() != '/') parent.push_back('/');
    parent += name;
  }
  current_dos_directory_ = dos;
  directory = std::move(dos);
  return DosResult::success();
}

DosResult HostFileSystem::open(std::string_view full_name, Access access) {
  start_name_call();
  WalkedName walked = walk_full_name(full_name, views_);
  if (!walked.outcome.ok()) return fail(walked.outcome);
  if (walked.device) return add_device(*walked.device, access);
  if (!walked.host_name) return fail(DosResult::failure(dos_error::file_not_found));
  return unless_directory_gone(open_host(walked, open_flags(access), access), walked.directory);
}

DosResult HostFileSystem::create(std::string_view full_name) {
  start_name_call();
  WalkedName walked = walk_full_name(full_name, views_);
  if (!walked.outcome.ok()) return fail(walked.outcome);
  if (walked.device) return add_device(*walked.device, Access::ReadWrite);
  bool making = !walked.host_name;
  // The cut must find every gathered block of the file in it.
  struct stat before {};
  bool existed = !making && stat(walked.host_path().c_str(), &before) == 0;
  if (existed) {
    DosResult out = write_out_file(before.st_dev, before.st_ino, nullptr);
    if (!out.ok()) return out;
  }
  DosResult made = unless_directory_gone(
      open_host(walked, O_RDWR | O_TRUNC | (making ? O_CREAT : 0), Access::ReadWrite),
      walked.directory);
  forget_read_ahead();  // the file may have been cut
  if (existed) forget_reservations_of(before.st_dev, before.st_ino);
  if (making && made.ok()) views_.add_created(walked.directory, lower_case(walked.last_component));
  return made;
}

DosResult HostFileSystem::close(uint16_t number) {
  auto found = handles_.find(number);
  if (found == handles_.end()) return fail(DosResult::failure(dos_error::invalid_handle));
  DosResult written = DosResult::success();
  if (found->second.kind == Kind::DiskFile) written = finish_gathering(found->second);
  if (&found->second == standard_output_handle_) standard_output_handle_ = nullptr;
  auto node = handles_.extract(found);
  DosResult closed = close_handle(node.mapped(), written);
  if (node.mapped().kind == Kind::DiskFile) {
    // The next file opened takes the place and the read-ahead room of this
    // one; nothing else of it is kept.
    ReadAhead ahead = std::move(node.mapped().ahead);
    node.mapped() = Handle{};
    node.mapped().ahead = std::move(ahead);
    spare_handle_ = std::move(node);
  }
  return closed;
}

DosResult HostFileSystem::close_handle(const Handle& handle, DosResult written) {
  if (!any_file_open()) forget_names();  // a search has ended
  if (handle.kind == Kind::StandardOutput) flush_output();
  if (handle.kind != Kind::DiskFile && handle.kind != Kind::HostDevice) {
    return DosResult::success();
  }
  // Linux releases the descriptor even when close reports a failure, so
  // the call is never repeated.
  if (::close(handle.fd) != 0 && errno != EINTR) {
    return fail(transfer_failure(errno, handle.kind == Kind::HostDevice));
  }
  return written;
}

DosResult HostFileSystem::read(uint16_t number, std::span<uint8_t> buffer) {
  Handle* handle = find(number);
  if (!handle) return fail(DosResult::failure(dos_error::invalid_handle));
  if (handle->access == Access::Write) return fail(DosResult::failure(dos_error::access_denied));
  switch (handle->kind) {
    case Kind::DiskFile:
      if (DosResult out = write_out_before_access(*handle); !out.ok()) return out;
      return read_disk(*handle, buffer);
    case Kind::StandardInput:
    case Kind::StandardOutput:
    case Kind::HostDevice:
      if (handle->kind == Kind::StandardInput) flush_output();  // show the prompt first
      return read_stream_handle(*handle, buffer);
    case Kind::Null:
      return DosResult::success(0);
    case Kind::Console: {
      flush_output();
      size_t count = 0;
      while (count < buffer.size()) {
        int byte = con_.read_byte();
        if (byte < 0) break;
        buffer[count++] = static_cast<uint8_t>(byte);
      }
      return DosResult::success(static_cast<uint32_t>(count));
    }
    case Kind::NoHardware:
      break;
  }
  return fail(DosResult::interrupted(CriticalError{critical_code::not_ready, true}));
}

DosResult HostFileSystem::write(uint16_t number, std::span<const uint8_t> bytes) {
  Handle* handle = find(number);
  if (!handle) return fail(DosResult::failure(dos_error::invalid_handle));
  if (handle->access == Access::Read) return fail(DosResult::failure(dos_error::access_denied));
  switch (handle->kind) {
    case Kind::DiskFile:
      return write_disk(*handle, bytes);
    case Kind::StandardOutput:
      return write_standard_output(bytes);
    case Kind::StandardInput:
    case Kind::HostDevice: {
      Transfer put = write_stream(handle->fd, bytes);
      if (put.error != 0 && put.count == 0 && !means_full(put.error)) {
        return fail(transfer_failure(put.error, true));
      }
      return DosResult::success(static_cast<uint32_t>(put.count));
    }
    case Kind::Null:
      return DosResult::success(static_cast<uint32_t>(bytes.size()));
    case Kind::Console:
      for (uint8_t byte : bytes) con_.write_byte(byte);
      return DosResult::success(static_cast<uint32_t>(bytes.size()));
    case Kind::NoHardware:
      break;
  }
  return fail(DosResult::interrupted(CriticalError{critical_code::not_ready, true}));
}

namespace {

std::span<const uint8_t> whole_blocks(std::span<const uint8_t> held) {
  return held.first(held.size() / lent_block_size * lent_block_size);
}

}  // namespace

// A keep that has little left from the position reads on from there first:
// the reads that the blocks stand for would read those bytes next anyway, and
// a lender that finds only a short stretch must hand a long line back to be
// read in small reads.
std::span<const uint8_t> HostFileSystem::lend_blocks(uint16_t number) {
  Handle* handle = find(number);
  if (!handle || handle->kind != Kind::DiskFile || handle->access == Access::Write) return {};
  if (handle->ahead.kept_from(handle->position).size() < ReadAhead::capacity / 4) {
    // Blocks still to be written out to this file: the reads that the
    // lender falls back on write them out and report their outcome.
    if (waits_for_write_out(*handle)) return {};
    handle->ahead.read_on_from(handle->fd, handle->position);
  }
  return whole_blocks(handle->ahead.kept_from(handle->position));
}

void HostFileSystem::consume_blocks(uint16_t number, size_t count) {
  Handle* handle = find(number);
  if (!handle) return;
  size_t lent =
      handle->kind == Kind::DiskFile && handle->access != Access::Write
          ? whole_blocks(handle->ahead.kept_from(handle->position)).size() / lent_block_size
          : 0;
  size_t taken = count < lent ? count : lent;
  handle->position += static_cast<int64_t>(taken * lent_block_size);
  // Blocks beyond those lent are read as the reads they stand for.
  for (; taken < count; ++taken) {
    uint8_t unwanted[lent_block_size];
    read(number, unwanted);
  }
}

void HostFileSystem::standard_output_text(std::span<const uint8_t> bytes) {
  if (standard_output_handle_ == nullptr) {
    for (size_t i = 0; i < bytes.size(); ++i) write(standard_output, bytes.subspan(i, 1));
    return;
  }
  // A one-byte write finds the buffer full, hands it to the host, and is
  // dropped when the host refuses; otherwise it joins the buffer.
  while (!bytes.empty()) {
    if (output_waiting_ >= output_capacity && !flush_output()) {
      bytes = bytes.subspan(1);
      continue;
    }
    size_t taken = std::min(bytes.size(), output_capacity - output_waiting_);
    std::memcpy(output_.get() + output_waiting_, bytes.data(), taken);
    output_waiting_ += taken;
    bytes = bytes.subspan(taken);
  }
}

DosResult HostFileSystem::seek(uint16_t number, int32_t offset, SeekFrom from) {
  Handle* handle = find(number);
  if (!handle) return fail(DosResult::failure(dos_error::invalid_handle));
  if (handle->kind == Kind::StandardInput || handle->kind == Kind::StandardOutput) {
    if (handle->kind == Kind::StandardOutput) flush_output();
    int whence = from == SeekFrom::Start     ? SEEK_SET
                 : from == SeekFrom::Current ? SEEK_CUR
                                             : SEEK_END;
    off_t moved = lseek(handle->fd, offset, whence);
    if (moved >= 0) return DosResult::success(static_cast<uint32_t>(moved));
    if (errno == ESPIPE) return DosResult::success(0);
    return fail(errno == EINVAL ? DosResult::failure(dos_error::invalid_function)
                                : transfer_failure(errno, false));
  }
  if (handle->kind != Kind::DiskFile) return DosResult::success(0);  // devices have no position
  if (DosResult out = write_out_before_access(*handle); !out.ok()) return out;

  int64_t base = handle->position;
  if (from == SeekFrom::Start) base = 0;
  if (from == SeekFrom::End) {
    struct stat st {};
    if (fstat(handle->fd, &st) != 0) return fail(transfer_failure(errno, false));
    base = st.st_size;
  }
  int64_t target = base + offset;
  if (target < 0 || target > largest_position) {
    return fail(DosResult::failure(dos_error::invalid_function));
  }
  handle->position = target;
  handle->ahead.clear();  // others may have changed the file meanwhile
  return DosResult::success(static_cast<uint32_t>(target));
}

DosResult HostFileSystem::device_info(uint16_t number) {
  Handle* handle = find(number);
  if (!handle) return fail(DosResult::failure(dos_error::invalid_handle));
  uint16_t bits = 0;
  switch (handle->kind) {
    case Kind::StandardInput:
    case Kind::StandardOutput:
      if (isatty(handle->fd)) {
        bits = device_bits::char_device |
               (handle->kind == Kind::StandardInput ? device_bits::console_input
                                                    : device_bits::console_output);
      } else if (is_char_device(*handle)) {
        bits = device_bits::char_device;
      }
      break;
    case Kind::DiskFile:
      break;
    case Kind::HostDevice:
    case Kind::NoHardware:
      bits = device_bits::char_device;
      break;
    case Kind::Null:
      bits = device_bits::char_device | device_bits::null_device;
      break;
    case Kind::Console:
      bits = device_bits::char_device | device_bits::console_input | device_bits::console_output;
      break;
  }
  if (handle->raw && bits != 0) bits |= device_bits::raw_mode;
  return DosResult::success(bits);
}

DosResult HostFileSystem::set_raw_mode(uint16_t number) {
  Handle* handle = find(number);
  if (!handle) return fail(DosResult::failure(dos_error::invalid_handle));
  if (!is_char_device(*handle)) return fail(DosResult::failure(dos_error::invalid_function));
  handle->raw = true;
  return DosResult::success();
}

uint16_t HostFileSystem::extended_error() {
  return extended_error_;
}

// Gathered blocks are the only disk buffers; what cannot be written is
// dropped, as the reset drops a write-protected disk's buffers.
void HostFileSystem::disk_reset() {
  write_out_all_gathered(false);
}

void HostFileSystem::flush_standard_output() {
  flush_output();
}

// --- private ----------------------------------------------------------------

bool HostFileSystem::any_file_open() const {
  return handles_.lower_bound(first_file_handle) != handles_.end();
}

void HostFileSystem::forget_names() {
  views_.forget_all();
  current_dos_directory_.reset();
}

void HostFileSystem::start_name_call() {
  if (!any_file_open()) forget_names();
}

HostFileSystem::Handle* HostFileSystem::find(uint16_t number) {
  auto found = handles_.find(number);
  return found == handles_.end() ? nullptr : &found->second;
}

DosResult HostFileSystem::fail(DosResult outcome) {
  extended_error_ = extended_error_of(outcome);
  return outcome;
}

DosResult HostFileSystem::add_handle(Handle handle) {
  for (uint32_t number = first_file_handle; number <= UINT16_MAX; ++number) {
    if (handles_.count(static_cast<uint16_t>(number)) == 0) {
      if (spare_handle_) {
        // The closed handle's read-ahead room serves this one, emptied.
        std::swap(handle.ahead, spare_handle_.mapped().ahead);
        handle.ahead.clear();
        spare_handle_.key() = static_cast<uint16_t>(number);
        spare_handle_.mapped() = std::move(handle);
        handles_.insert(std::move(spare_handle_));
        return DosResult::success(number);
      }
      try {
        handles_.emplace(static_cast<uint16_t>(number), std::move(handle));
      } catch (...) {
        if (handle.fd >= 0) ::close(handle.fd);  // no room to keep it: not left open
        throw;
      }
      return DosResult::success(number);
    }
  }
  if (handle.fd >= 0) ::close(handle.fd);
  return fail(DosResult::failure(dos_error::too_many_open_files));
}

DosResult HostFileSystem::add_device(DosDevice device, Access access) {
  Handle handle;
  handle.access = access;
  switch (device) {
    case DosDevice::Console:
      handle.kind = Kind::Console;
      break;
    case DosDevice::Null:
      handle.kind = Kind::Null;
      break;
    case DosDevice::Auxiliary:
    case DosDevice::Printer:
      handle.kind = Kind::NoHardware;
      break;
  }
  return add_handle(std::move(handle));
}

DosResult HostFileSystem::open_host(const WalkedName& walked, int flags, Access access) {
  int fd = open_entry(walked, flags, walked.directory_fd);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && views_.close_kept_descriptors()) {
    // A directory's descriptor kept for speed must not cost the open: the
    // entry is tried once more, by its path.
    fd = open_entry(walked, flags, -1);
  }
  if (fd < 0) {
    int error = errno;
    DosResult refused = fail(open_failure(error));
    if ((flags & O_CREAT) != 0 && means_no_room(error)) {
      // A full medium cannot take a new directory entry.
      extended_error_ = dos_error::cannot_make_entry;
    }
    return refused;
  }

  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(open_failure(error));
  }
  // Opened without blocking, and left so: a stream can then be asked without
  // waiting (the waits are made on it and on the signals together), and
  // regular files and block devices never wait, whatever the flag says.
  bool stream = is_stream(st.st_mode);

  if (!stream) {
    // Gathered blocks of this file reach it before anyone else sees it.
    DosResult out = write_out_file(st.st_dev, st.st_ino, nullptr);
    if (!out.ok()) {
      ::close(fd);
      return out;
    }
    give_back_left_over(fd, st, access);
  }

  Handle handle;
  handle.kind = stream ? Kind::HostDevice : Kind::DiskFile;
  handle.fd = fd;
  handle.access = access;
  handle.device = st.st_dev;
  handle.inode = st.st_ino;
  if (gathering_ == WriteGathering::Off || access == Access::Read) handle.gathered.refuse();
  return add_handle(std::move(handle));
}

int HostFileSystem::open_entry(const WalkedName& walked, int flags, int directory_fd) {
  // Relative to the directory as it was listed: one name for the system to
  // look up instead of the whole path.
  bool relative = directory_fd >= 0;
  std::string name = relative ? walked.entry_name() : walked.host_path();
  // Not blocking while opening keeps a FIFO without a writer from holding
  // the open.
  int fd;
  do {
    fd = ::openat(relative ? directory_fd : AT_FDCWD, name.c_str(),
                  flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && (errno == EINTR || ((flags & O_CREAT) != 0 && means_no_room(errno) &&
                                         give_back_reservations_on(0))));
  return fd;
}

DosResult HostFileSystem::unless_directory_gone(DosResult outcome, const std::string& directory) {
  if (outcome.error != dos_error::file_not_found) return outcome;
  // The kept views may still show a directory that has gone since.
  struct stat st {};
  if (stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return outcome;
  return fail(DosResult::failure(dos_error::path_not_found));
}

bool HostFileSystem::is_char_device(const Handle& handle) {
  switch (handle.kind) {
    case Kind::DiskFile:
      return false;
    case Kind::StandardInput:
    case Kind::StandardOutput: {
      struct stat st {};
      return fstat(handle.fd, &st) != 0 || is_stream(st.st_mode);
    }
    default:
      return true;
  }
}

void HostFileSystem::forget_read_ahead() {
  for (auto& [number, handle] : handles_) handle.ahead.clear();
}

// Only a read of the system that returns no byte ends the file, as on DOS;
// it is made when the position gets there, so bytes appended meanwhile are
// read on. A read that has delivered bytes and then finds the keep used up
// where the last read came back short gives what it has: the file most
// likely ends there, and the next read asks the system.
DosResult HostFileSystem::read_disk(Handle& handle, std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    std::span<uint8_t> rest = buffer.subspan(done);
    size_t taken = handle.ahead.take(handle.position, rest);
    if (taken == 0) {
      if (done > 0 && handle.ahead.came_back_short_at(handle.position)) break;
      // A read as large as the keep goes straight into the caller's buffer.
      bool direct = rest.size() >= ReadAhead::capacity;
      Transfer got = direct ? read_at(handle.fd, handle.position, rest)
                            : handle.ahead.fill(handle.fd, handle.position);
      if (got.count == 0) {
        if (got.error != 0 && done == 0) return fail(transfer_failure(got.error, false));
        break;
      }
      if (!direct) continue;
      handle.position += static_cast<int64_t>(got.count);
      done += got.count;
      if (got.count < rest.size()) break;  // the same hint as above
      continue;
    }
    handle.position += static_cast<int64_t>(taken);
    done += taken;
  }
  return DosResult::success(static_cast<uint32_t>(done));
}

// A stream is first asked without waiting; only when it has nothing does
// the console's owner wait for it, and a wait given up reads nothing.
DosResult HostFileSystem::read_stream_handle(Handle& handle, std::span<uint8_t> buffer) {
  if (buffer.empty()) return DosResult::success(0);
  Transfer got;
  if (handle.kind == Kind::HostDevice) {
    // The descriptor does not block (see open_host): a read is the question.
    for (;;) {
      got = read_once(handle.fd, buffer);
      if (got.error != EAGAIN && got.error != EWOULDBLOCK) break;
      if (!con_.wait_for_readable(handle.fd)) return DosResult::success(0);
    }
  } else {
    // Standard input is shared with other programs: its mode stays theirs.
    // Another reader may take what the wait saw: then the wait comes again.
    do {
      if (!con_.wait_for_readable(handle.fd)) return DosResult::success(0);
      got = read_stream(handle.fd, buffer, con_.stop_word());
      if (got.error == EINTR) return DosResult::success(0);  // a request to stop came
    } while (got.error == EAGAIN || got.error == EWOULDBLOCK);
  }
  if (got.error != 0 && got.count == 0) {
    return fail(transfer_failure(got.error, is_char_device(handle)));
  }
  return DosResult::success(static_cast<uint32_t>(got.count));
}

void HostFileSystem::forget_read_ahead_of(const Handle& written) {
  for (auto& [number, handle] : handles_) {
    if (handle.kind == Kind::DiskFile && handle.device == written.device &&
        handle.inode == written.inode) {
      handle.ahead.clear();
    }
  }
}

DosResult HostFileSystem::write_disk(Handle& handle, std::span<const uint8_t> bytes) {
  // Any handle on this file may be reading it; the others keep their
  // read-ahead, so that writing the log does not read a source file again.
  forget_read_ahead_of(handle);
  if (std::optional<DosResult> gathered = gather(handle, bytes)) return *gathered;
  if (bytes.empty()) {
    // Writing nothing cuts the file at the position (or lengthens it to it).
    int cut;
    do {
      cut = ftruncate(handle.fd, static_cast<off_t>(handle.position));
    } while (cut != 0 && errno == EINTR);
    if (cut != 0) return fail(transfer_failure(errno, false));
    forget_reservations_of(handle.device, handle.inode);  // the cut freed them
    return DosResult::success(0);
  }
  Transfer put = write_at(handle.fd, handle.position, bytes);
  if (put.count < bytes.size() && means_no_room(put.error) &&
      give_back_reservations_on(handle.device)) {
    // The room that this run kept for other blocks is the disk's again.
    Transfer rest = write_at(handle.fd, handle.position + static_cast<int64_t>(put.count),
                             bytes.subspan(put.count));
    put = Transfer{put.count + rest.count, rest.error};
  }
  handle.position += static_cast<int64_t>(put.count);
  if (put.error != 0 && !means_full(put.error)) return fail(transfer_failure(put.error, false));
  return DosResult::success(static_cast<uint32_t>(put.count));
}

DosResult HostFileSystem::write_standard_output(std::span<const uint8_t> bytes) {
  if (output_waiting_ + bytes.size() > output_capacity && !flush_output()) {
    return DosResult::success(0);
  }
  if (bytes.size() >= output_capacity) {
    Transfer put = write_stream(STDOUT_FILENO, bytes);
    return DosResult::success(static_cast<uint32_t>(put.count));
  }
  if (!bytes.empty()) std::memcpy(output_.get() + output_waiting_, bytes.data(), bytes.size());
  output_waiting_ += bytes.size();
  return DosResult::success(static_cast<uint32_t>(bytes.size()));
}

bool HostFileSystem::flush_output() {
  if (output_waiting_ == 0) return true;
  Transfer put = write_stream(STDOUT_FILENO, std::span(output_.get(), output_waiting_));
  output_waiting_ = 0;
  return put.error == 0;
}

}  // namespace mirdax::platform::host
