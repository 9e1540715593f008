// The message table of the numbered errors.
#include "runtime/errors/run_error.h"

namespace mirdax::runtime {

// Maps an error to its text with a plain switch that keeps no state. The views refer to string
// literals, which live as long as the program, so a caller may hold on to them. With no default
// label, a compiler that warns about unhandled enumerators can point out a new error without a
// text.
std::string_view message_of(RunError error) {
  switch (error) {
    case RunError::IllegalFunctionCall:
      return "Illegal function call";
    case RunError::Overflow:
      return "Overflow";
    // A literal needs no allocation, so this text is available even when memory has run out.
    case RunError::OutOfMemory:
      return "Out of memory";
    case RunError::OutOfStringSpace:
      return "Out of string space";
    case RunError::DeviceTimeout:
      return "Device timeout";
    case RunError::DeviceFault:
      return "Device fault";
    case RunError::OutOfPaper:
      return "Out of paper";
    case RunError::BadFileNameOrNumber:
      return "Bad file name or number";
    case RunError::FileNotFound:
      return "File not found";
    case RunError::BadFileMode:
      return "Bad file mode";
    case RunError::FileAlreadyOpen:
      return "File already open";
    case RunError::DeviceIoError:
      return "Device I/O error";
    case RunError::DiskFull:
      return "Disk full";
    case RunError::InputPastEndOfFile:
      return "Input past end of file";
    case RunError::BadRecordNumber:
      return "Bad record number";
    case RunError::BadFileName:
      return "Bad file name";
    case RunError::TooManyFiles:
      return "Too many files";
    case RunError::DeviceUnavailable:
      return "Device unavailable";
    case RunError::PermissionDenied:
      return "Permission denied";
    case RunError::DiskNotReady:
      return "Disk not ready";
    case RunError::DiskMediaError:
      return "Disk-media error";
    case RunError::PathFileAccessError:
      return "Path/File access error";
    case RunError::PathNotFound:
      return "Path not found";
  }
  // Reached only by a value that matches no case, such as 8 cast to RunError.
  return "Unprintable error";
}

}  // namespace mirdax::runtime
