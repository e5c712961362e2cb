#pragma once
// Writes every byte to a file descriptor, going on after short writes and interrupted calls.

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace rummy::platform {

inline bool writeAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t written = ::write(fd, data.data() + done, data.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace rummy::platform
