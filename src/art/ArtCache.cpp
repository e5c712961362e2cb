/*
 * Keeps RGBA pictures on disk, one file each, as a 24-byte header followed by the raw pixels.
 * Opening picks the folder for the current content version and records it in one shared path;
 * loading and storing read that path and do nothing while it is empty. Loading checks the header
 * that storing wrote field by field, so the two must change together.
 */
#include "art/ArtCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "art/ArtVersion.h"
#include "platform/core/Log.h"
#include "platform/store/WriteAll.h"

namespace rummy::art {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char, 8> MAGIC{'R', 'M', 'Y', 'A', 'R', 'T', '0', '1'};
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

fs::path& folder() {
  static fs::path current;
  return current;
}

// FNV-1a over 64-bit words (and the odd tail bytes): quick enough to check a picture on every load.
std::uint64_t checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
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

fs::path fileFor(std::string_view name) {
  return folder() / (std::string(name) + ".rgba");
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
    // Position 0 limits the search to the start of the name, so unrelated entries in the base
    // folder stay.
    if (entryName.rfind(VERSION_PREFIX, 0) == 0 && entry.path() != mine) fs::remove_all(entry.path(), error);
  }
  // Set last: after a failure above, the path cleared by close keeps the cache off.
  folder() = mine;
  return true;
}

void ArtCache::close() {
  folder().clear();
}

fs::path ArtCache::versionFolder() {
  return folder();
}

std::optional<std::vector<std::uint8_t>> ArtCache::load(std::string_view name, int width, int height) {
  if (folder().empty() || !usableName(name) || width <= 0 || height <= 0 || width > MAX_SIDE ||
      height > MAX_SIDE)
    return std::nullopt;
  std::ifstream in(fileFor(name), std::ios::binary);
  if (!in) return std::nullopt;
  Header header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return std::nullopt;
  if (header.magic != MAGIC || header.width != static_cast<std::uint32_t>(width) ||
      header.height != static_cast<std::uint32_t>(height))
    return std::nullopt;
  // Sized from the caller's numbers, which the header has just matched.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())))
    return std::nullopt;
  // A byte left over means the file is longer than its header promises; that is cheaper to find
  // than a wrong checksum, so it comes first.
  if (in.peek() != std::char_traits<char>::eof() || checksum(pixels) != header.checksum) return std::nullopt;
  return pixels;
}

void ArtCache::store(std::string_view name, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (folder().empty() || !usableName(name) || width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return;
  static std::atomic<unsigned> counter{0};
  const fs::path target = fileFor(name);
  // The process id and the counter keep writers in other processes and threads from sharing a
  // temporary file.
  const fs::path temp = folder() / ("." + std::string(name) + "." + std::to_string(::getpid()) + "." +
                                    std::to_string(counter++) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const Header header{MAGIC, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      checksum(rgba)};
  bool written = platform::writeAll(fd, {reinterpret_cast<const char*>(&header), sizeof header}) &&
                 platform::writeAll(fd, {reinterpret_cast<const char*>(rgba.data()), rgba.size()});
  // close stands first so that the descriptor is released even after a failed write; it can itself
  // report a late write error.
  written = ::close(fd) == 0 && written;
  std::error_code error;
  // Both paths are in one folder, so the rename replaces an older file in a single step.
  if (written) fs::rename(temp, target, error);
  if (!written || error) fs::remove(temp, error);
}

}  // namespace rummy::art
