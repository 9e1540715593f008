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

int report_startup_out_of_memory() {
  constexpr char text[] = "\r\nOut of memory\r\n";
  size_t done = 0;
  while (done < sizeof text - 1) {
    ssize_t n = write(STDOUT_FILENO, text + done, sizeof text - 1 - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace mirdax::platform::host
