// Opening a file: the checks every open makes, and the opening of a disk
// file by the outcome of the system's open call.
#include <string>

#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/failure.h"
#include "runtime/files/files.h"
#include "runtime/files/files_internal.h"
#include "runtime/names/names.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

namespace {

using platform::Access;
using platform::DosResult;
namespace dos = platform::dos_error;

Access access_for(OpenMode mode) {
  switch (mode) {
    case OpenMode::Output:
      return Access::Write;
    case OpenMode::Append:
      return Access::ReadWrite;
    default:
      return Access::Read;
  }
}

// An output mode refuses a file that is open already, in any mode.
void refuse_file_in_use(Runtime& rt, const std::string& full_name) {
  for (const FileChannel& channel : rt.channels.open) {
    if (channel.device == DeviceWord::Disk && channel.full_name == full_name) {
      raise_error(rt, RunError::FileAlreadyOpen);
    }
  }
}

// A failure of the create, of the open after it, or of the write-only retry
// of Append. Never returns.
[[noreturn]] void raise_later_failure(Runtime& rt, OpenMode mode, const DosResult& outcome) {
  if (outcome.critical) raise_critical(rt, *outcome.critical);
  if (outcome.error == dos::access_denied) raise_error(rt, access_error_of(rt));
  if (outcome.error == dos::file_not_found) raise_error(rt, RunError::FileNotFound);
  raise_error(rt,
              mode == OpenMode::Output ? RunError::TooManyFiles : RunError::PathFileAccessError);
}

// A missing file in an output mode: make it empty, then open it as the mode
// asks. The file is created once at most.
uint16_t create_then_open(Runtime& rt, const std::string& full_name, OpenMode mode) {
  DosResult made = rt.machine.create(full_name);
  if (!made.ok()) {
    if (made.critical || made.error != dos::access_denied) raise_later_failure(rt, mode, made);
    // A refused create on DOS 3.0 and later tells a full directory apart.
    bool no_entry =
        rt.dos_version.major < 3 || rt.machine.extended_error() == dos::cannot_make_entry;
    raise_error(rt, no_entry ? RunError::TooManyFiles : RunError::PathFileAccessError);
  }
  DosResult closed = rt.machine.close(static_cast<uint16_t>(made.value));
  if (closed.critical) raise_critical(rt, *closed.critical);
  DosResult opened = rt.machine.open(full_name, access_for(mode));
  if (!opened.ok()) raise_later_failure(rt, mode, opened);
  return static_cast<uint16_t>(opened.value);
}

// Append on a file it may not read and write: a file that can be written
// alone still cannot be appended to.
[[noreturn]] void refuse_append(Runtime& rt, const std::string& full_name) {
  DosResult retry = rt.machine.open(full_name, Access::Write);
  if (retry.ok()) {
    (void)rt.machine.close(static_cast<uint16_t>(retry.value));
    raise_error(rt, RunError::PathFileAccessError);
  }
  raise_later_failure(rt, OpenMode::Append, retry);
}

// The handle of the opened file, by the outcome of the first open.
uint16_t handle_from_open(Runtime& rt, const std::string& full_name, OpenMode mode) {
  DosResult opened = rt.machine.open(full_name, access_for(mode));
  if (opened.ok()) return static_cast<uint16_t>(opened.value);
  if (opened.critical) raise_critical(rt, *opened.critical);
  switch (opened.error) {
    case dos::path_not_found:
      raise_error(rt, RunError::PathNotFound);
    case dos::file_not_found:
      if (mode == OpenMode::Input) raise_error(rt, RunError::FileNotFound);
      return create_then_open(rt, full_name, mode);
    case dos::access_denied:
      if (mode == OpenMode::Append) refuse_append(rt, full_name);
      raise_error(rt, access_error_of(rt));
    default:
      break;
  }
  switch (mode) {
    case OpenMode::Output:
      raise_error(rt, RunError::TooManyFiles);
    case OpenMode::Append:
      raise_error(rt, RunError::PathFileAccessError);
    default:
      raise_error(rt, RunError::FileNotFound);
  }
}

// A handle that leads to a character device: raw mode, one byte of buffer,
// and Append made Output, since a device has no end to append at.
void become_char_device(Runtime& rt, FileChannel& channel, uint32_t info) {
  channel.char_device = true;
  channel.console_output = (info & platform::device_bits::console_output) != 0;
  DosResult raw = rt.machine.set_raw_mode(channel.handle);
  if (!raw.ok()) {
    RunError error = raw.critical ? critical_error_of(rt, *raw.critical) : RunError::DeviceIoError;
    discard_channel(rt, channel);
    raise_error(rt, error);
  }
  channel.buffer_size = 1;
  channel.buffer.resize(1);
  if (channel.mode == OpenMode::Append) channel.mode = OpenMode::Output;
}

}  // namespace

void open_disk_file(Runtime& rt, const std::string& full_name, FileNumber number, OpenMode mode) {
  if (is_output_mode(mode)) refuse_file_in_use(rt, full_name);
  uint16_t handle = handle_from_open(rt, full_name, mode);

  FileChannel* made = nullptr;
  try {
    made = &make_channel(rt, number, mode, disk_block_size(full_name));
    made->handle = handle;
    made->buffer_size = disk_buffer_size;
    made->buffer.assign(disk_buffer_size, 0);
    made->full_name = full_name;
  } catch (...) {
    // No room for the channel: the file must not stay open without one.
    if (made != nullptr) {
      discard_channel(rt, *made);
    } else {
      (void)rt.machine.close(handle);
    }
    throw;
  }
  FileChannel& channel = *made;

  DosResult info = rt.machine.device_info(handle);
  if (info.critical) {
    RunError error = critical_error_of(rt, *info.critical);
    discard_channel(rt, channel);
    raise_error(rt, error);
  }
  if (info.ok() && (info.value & platform::device_bits::char_device) != 0) {
    become_char_device(rt, channel, info.value);
    return;
  }
  if (mode == OpenMode::Output) channel.cut_pending = true;
  if (mode == OpenMode::Append) position_for_append(rt, channel);
}

void open_file(Runtime& rt, ByteString name, FileNumber number, OpenMode mode, Site site) {
  ServiceCall call(rt, site);
  ResolvedName resolved = resolve_name(rt, name);
  release(rt, name);
  if (number < 1 || number > 255) raise_error(rt, RunError::BadFileNameOrNumber);
  if (find_channel(rt, number) != nullptr) raise_error(rt, RunError::FileAlreadyOpen);
  if (resolved.device != DeviceWord::Disk) {
    open_device(rt, resolved, number, mode);
    return;
  }
  open_disk_file(rt, resolved.full_name, number, mode);
}

}  // namespace mirdax::runtime
