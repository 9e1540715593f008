// How failures of Linux file calls read as DOS outcomes: a DOS error code, or
// a critical-error notification for failures of the medium itself.
#pragma once

#include "platform/machine.h"

namespace mirdax::platform::host {

// Where in a name a "no such entry" failure struck: at the entry itself, or
// at a directory on the way to it.
enum class MissingPart { LastComponent, Directory };

// The outcome of an open or create that failed with `error` (an errno).
DosResult open_failure(int error, MissingPart missing = MissingPart::LastComponent);

// The outcome of a read, write, seek or close that failed with `error` on a
// disk file (char_device false) or a character device (true).
DosResult transfer_failure(int error, bool char_device);

// Write failures that mean the medium took fewer bytes than asked, which DOS
// reports as a short count rather than as an error.
bool means_full(int error);
// Failures for want of room on the disk (the file-size limit not among
// them), which this run's own reservations may have caused.
bool means_no_room(int error);

// The DOS extended error that goes with an outcome: its error code, or for a
// critical error the code DOS derives from the notification code.
uint16_t extended_error_of(const DosResult& outcome);

}  // namespace mirdax::platform::host
