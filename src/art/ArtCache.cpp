#include "art/ArtCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "art/ArtVersion.h"
#include "platform/core/Log.h"
#include "platform/store/WriteAll.h"

namespace rummy::art {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char, 8> MAGIC{'R', 'M', 'Y', 'A', 'R', 'T', '0', '2'};
constexpr std::string_view VERSION_PREFIX = "art-";
// Bounds what load will allocate: 8192 x 8192 x 4 bytes is 256 MiB.
constexpr int MAX_SIDE = 8192;

struct Header {
  std::array<char, 8> magic;
  std::uint32_t width;
  std::uint32_t height;
  std::uint64_t checksum;
};
// The struct goes to disk as raw memory, so 8 + 4 + 4 + 8 must leave no padding.
static_assert(sizeof(Header) == 24);

// The open folder; pictures are read and kept from several threads at once while it may be opened or
// closed.
std::mutex folderLock;
fs::path& folder() {
  static fs::path current;
  return current;
}
fs::path currentFolder() {
  std::lock_guard hold(folderLock);
  return folder();
}

// Four FNV-1a lanes over 64-bit words side by side (a lane's multiply does not wait for the others'),
// folded together with the odd tail bytes: checking a picture costs little next to reading it.
std::uint64_t checksum(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint64_t BASIS = 1469598103934665603ull, PRIME = 1099511628211ull;
  std::uint64_t lanes[4] = {BASIS, BASIS ^ 1, BASIS ^ 2, BASIS ^ 3};
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32)
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i + k * 8, 8);
      lanes[k] = (lanes[k] ^ word) * PRIME;
    }
  std::uint64_t h = BASIS;
  for (std::uint64_t lane : lanes) h = (h ^ lane) * PRIME;
  for (; i < size; ++i) h = (h ^ bytes[i]) * PRIME;
  return h;
}

// Reads exactly the header and the pixels, in one call when the file lets it.
bool readWhole(int fd, Header& header, std::vector<std::uint8_t>& pixels) {
  iovec parts[2] = {{&header, sizeof header}, {pixels.data(), pixels.size()}};
  std::size_t done = 0;
  const std::size_t total = sizeof header + pixels.size();
  while (done < total) {
    // What is left of the two parts after a short read.
    iovec rest[2];
    int count = 0;
    std::size_t offset = done;
    for (const iovec& part : parts) {
      if (offset >= part.iov_len) {
        offset -= part.iov_len;
        continue;
      }
      rest[count++] = {static_cast<char*>(part.iov_base) + offset, part.iov_len - offset};
      offset = 0;
    }
    const ssize_t got = ::readv(fd, rest, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Catalogue names are letters, digits and '_'; anything else is not a file name the cache will make.
bool usableName(std::string_view name) {
  // Neither '.' nor '/' passes below, so a name cannot lead out of the folder or match a temporary
  // file of store.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

fs::path fileFor(const fs::path& base, std::string_view name) {
  return base / (std::string(name) + ".rgba");
}

}  // namespace

bool ArtCache::open(const fs::path& base) {
  close();
  std::error_code error;
  const fs::path mine = base / (std::string(VERSION_PREFIX) + ART_CONTENT_VERSION);
  fs::create_directories(mine, error);
  if (error || !fs::is_directory(mine, error)) {
    platform::logWarning("art: no picture cache in " + base.string() + ": " + error.message());
    return false;
  }
  // Pictures of other versions will never be read again.
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const std::string entryName = entry.path().filename().string();
    if (entryName.rfind(VERSION_PREFIX, 0) == 0 && entry.path() != mine) fs::remove_all(entry.path(), error);
  }
  std::lock_guard hold(folderLock);
  folder() = mine;
  return true;
}

void ArtCache::close() {
  std::lock_guard hold(folderLock);
  folder().clear();
}

fs::path ArtCache::versionFolder() {
  return currentFolder();
}

std::optional<std::vector<std::uint8_t>> ArtCache::load(std::string_view name, int width, int height) {
  const fs::path base = currentFolder();
  if (base.empty() || !usableName(name) || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
    return std::nullopt;
  const int fd = ::open(fileFor(base, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  Header header{};
  struct stat about {};
  // A file of another length is cut, or has more after the pixels.
  const bool read = ::fstat(fd, &about) == 0 &&
                    static_cast<std::uint64_t>(about.st_size) == sizeof header + pixels.size() &&
                    readWhole(fd, header, pixels);
  ::close(fd);
  if (!read || header.magic != MAGIC || header.width != static_cast<std::uint32_t>(width) ||
      header.height != static_cast<std::uint32_t>(height) ||
      checksum(pixels.data(), pixels.size()) != header.checksum)
    return std::nullopt;
  return pixels;
}

void ArtCache::store(std::string_view name, int width, int height, const std::vector<std::uint8_t>& rgba) {
  const fs::path base = currentFolder();
  if (base.empty() || !usableName(name) || width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return;
  static std::atomic<unsigned> counter{0};
  const fs::path target = fileFor(base, name);
  const fs::path temp = base / ("." + std::string(name) + "." + std::to_string(::getpid()) + "." +
                                std::to_string(counter++) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const Header header{MAGIC, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      checksum(rgba.data(), rgba.size())};
  bool written = platform::writeAll(fd, {reinterpret_cast<const char*>(&header), sizeof header}) &&
                 platform::writeAll(fd, {reinterpret_cast<const char*>(rgba.data()), rgba.size()});
  written = ::close(fd) == 0 && written;
  std::error_code error;
  if (written) fs::rename(temp, target, error);
  if (!written || error) fs::remove(temp, error);
}

}  // namespace rummy::art
