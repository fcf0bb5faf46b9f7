// standard_streams.cpp: see standard_streams.h.
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace testcore {

StandardStreams reserve_standard_descriptors() {
  StandardStreams s;
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    s.closed[fd] = true;
    // The lowest free descriptor is fd itself: every lower one is open.
    // Input for writing, output for reading: see the header.
    const int got = open("/dev/null", fd == 1 ? O_RDONLY : O_WRONLY);
    if (got != fd && got >= 0) {
      dup2(got, fd);
      close(got);
    }
  }
  return s;
}

}  // namespace testcore
