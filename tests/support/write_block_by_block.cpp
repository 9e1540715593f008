// A test-only build of the program writes every block of a disk file at its
// own write-out, never gathering them: the runs that show gathering changes
// no outcome compare against it.
#include "platform/host/fs/host_fs_gather.h"

namespace mirdax::platform::host {

WriteGathering write_gathering_by_default() {
  return WriteGathering::Off;
}

}  // namespace mirdax::platform::host
