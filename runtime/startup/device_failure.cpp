// Device failures: a call that the system abandoned through its
// critical-error notification, and the plain failures of a channel's reads,
// writes and closes, turned into the RunErrors the tool reports.
#include "platform/machine.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

namespace code = platform::critical_code;
namespace dos = platform::dos_error;

bool extended_error_known(const Runtime& rt) {
  return rt.dos_version.major >= 3;
}

bool is_violation(uint16_t extended) {
  return extended == dos::sharing_violation || extended == dos::lock_violation;
}

}  // namespace

RunError critical_error_of(Runtime& rt, const platform::CriticalError& failure) {
  // The disk buffers of a write-protected disk still hold what could not be
  // written; the reset drops them.
  if (failure.code == code::write_protected) rt.machine.disk_reset();
  uint16_t extended = extended_error_known(rt) ? rt.machine.extended_error() : dos::none;
  if (is_violation(extended)) return RunError::PermissionDenied;
  switch (failure.code) {
    case code::write_protected:
      return RunError::PermissionDenied;
    case code::unknown_unit:
      return RunError::DeviceUnavailable;
    case code::out_of_paper:
      return RunError::OutOfPaper;
    case code::write_fault:
      return RunError::DeviceFault;
    default:
      break;
  }
  if (failure.char_device) {
    return failure.code == code::not_ready ? RunError::DeviceTimeout : RunError::DeviceIoError;
  }
  if (failure.code == code::not_ready) return RunError::DiskNotReady;
  if (failure.code == code::unknown_media) return RunError::DiskMediaError;
  return RunError::DeviceIoError;
}

RunError access_error_of(Runtime& rt) {
  if (extended_error_known(rt) && is_violation(rt.machine.extended_error())) {
    return RunError::PermissionDenied;
  }
  return RunError::PathFileAccessError;
}

RunError transfer_error_of(Runtime& rt, const FileChannel& channel,
                           const platform::DosResult& outcome) {
  if (outcome.critical) return critical_error_of(rt, *outcome.critical);
  return channel.char_device ? RunError::DeviceIoError : access_error_of(rt);
}

void raise_critical(Runtime& rt, const platform::CriticalError& failure) {
  raise_error(rt, critical_error_of(rt, failure));
}

}  // namespace mirdax::runtime
