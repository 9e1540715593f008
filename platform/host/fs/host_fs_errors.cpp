#include "platform/host/fs/host_fs_errors.h"

#include <cerrno>

namespace mirdax::platform::host {
namespace {

DosResult critical(uint8_t code, bool char_device) {
  return DosResult::interrupted(CriticalError{code, char_device});
}

// Failures of the medium, the same whatever call met them.
std::optional<DosResult> medium_failure(int error, bool char_device) {
  switch (error) {
    case EROFS:
      return critical(critical_code::write_protected, char_device);
    case EIO:
      return critical(critical_code::general_failure, char_device);
    case ENOMEDIUM:
      return critical(critical_code::not_ready, char_device);
    case ENXIO:
    case ENODEV:
      // A device file with nothing behind it (a FIFO without a reader, a
      // driver that is not there) is a device that does not answer.
      return critical(critical_code::not_ready, true);
    default:
      return std::nullopt;
  }
}

}  // namespace

bool means_full(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EPIPE;
}

bool means_no_room(int error) {
  return error == ENOSPC || error == EDQUOT;
}

DosResult open_failure(int error, MissingPart missing) {
  if (auto medium = medium_failure(error, false)) return *medium;
  switch (error) {
    case ENOENT:
    case ELOOP:  // a symbolic link loop leads nowhere, as a missing entry does
      return DosResult::failure(missing == MissingPart::LastComponent ? dos_error::file_not_found
                                                                      : dos_error::path_not_found);
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosResult::failure(dos_error::path_not_found);
    case EMFILE:
    case ENFILE:
      return DosResult::failure(dos_error::too_many_open_files);
    default:  // EACCES, EPERM, EISDIR, ETXTBSY and whatever else refuses the open
      return DosResult::failure(dos_error::access_denied);
  }
}

DosResult transfer_failure(int error, bool char_device) {
  if (auto medium = medium_failure(error, char_device)) return *medium;
  return DosResult::failure(dos_error::access_denied);
}

uint16_t extended_error_of(const DosResult& outcome) {
  // DOS numbers the extended errors of critical failures from 19 on, in the
  // order of the notification codes.
  if (outcome.critical) return static_cast<uint16_t>(19 + outcome.critical->code);
  return outcome.error;
}

}  // namespace mirdax::platform::host
