// Alone in its file, so that a test-only build of the program can link its
// own choice in its place.
#include "platform/host/fs/host_fs_gather.h"

namespace mirdax::platform::host {

WriteGathering write_gathering_by_default() {
  return WriteGathering::WhereReserved;
}

}  // namespace mirdax::platform::host
