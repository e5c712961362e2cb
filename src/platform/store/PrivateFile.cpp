/*
 * Stores, loads and removes one small file with POSIX calls. Writing moves through temp file,
 * flush, close and rename, and any failure on the way drops the temp file; reading opens first and
 * then judges the open file.
 */
#include "platform/store/PrivateFile.h"

#include "platform/store/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace rummy::platform {

namespace {

// Reads errno, so it must run before another call can change it.
std::string reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

bool writePrivateFile(const std::filesystem::path& file, const std::string& content, std::string& error) {
  std::error_code ec;
  // A bare file name has no parent, and an empty path could not be created or opened.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  std::random_device random;
  const std::filesystem::path temp =
      folder / ("." + file.filename().string() + "." + std::to_string(random()));
  // O_EXCL makes a clash with an existing name fail rather than write into that file.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = reason("cannot create " + temp.string());
    return false;
  }
  // Flushed before the rename, or a crash could leave the final name on missing data.
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) error = reason("cannot write " + temp.string());
  // A failed close counts, but does not replace an earlier reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = reason("cannot write " + temp.string());
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = reason("cannot replace " + file.string());
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Flushes the folder so that the rename itself lasts; failure here is ignored, as the new file
  // is already in place.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& error) {
  error.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = reason("cannot open " + file.string());
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> content;
  // Inspects the descriptor, not the path, so the checks apply to the very file that is read. Mode
  // 0600 passes, 0640 does not.
  if (::fstat(fd, &info) != 0) {
    error = reason("cannot inspect " + file.string());
  } else if (!S_ISREG(info.st_mode)) {
    error = file.string() + " is not a regular file";
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = file.string() + " may be read by other users; it is ignored";
  } else if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    error = file.string() + " is too large";
  } else {
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // A read may return less than asked; an early end of file leaves done short and yields no
    // content.
    while (done < data.size()) {
      ssize_t got = ::read(fd, data.data() + done, data.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done == data.size())
      content = std::move(data);
    else
      error = reason("cannot read " + file.string());
  }
  ::close(fd);
  return content;
}

bool removePrivateFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  // Looks at the name itself without following links, so a dangling link still counts as present.
  return !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace rummy::platform
