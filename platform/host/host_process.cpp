#include "platform/host/host_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mirdax::platform::host {

void open_missing_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower handles are open by now, so the lowest free one is `fd`.
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace mirdax::platform::host
