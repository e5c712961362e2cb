#pragma once
// The page's files, read once and shared: every answer sending a file refers to one immutable copy, so
// a thousand clients reading the data file slowly hold it once. A file changed on disk (size or time) is
// read again; answers already under way keep the copy they started with.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rummy::play {

class SharedFiles {
 public:
  // Past this the cache starts over, so files swapped many times cannot pile up old copies.
  static constexpr std::uintmax_t MAX_CACHED_BYTES = 256u * 1024u * 1024u;

  // The file's bytes, nothing when it cannot be read.
  std::shared_ptr<const std::string> read(const std::filesystem::path& file);

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    std::shared_ptr<const std::string> bytes;
  };

  std::mutex mMutex;
  std::unordered_map<std::string, Entry> mEntries;
  std::uintmax_t mCachedBytes = 0;
};

}  // namespace rummy::play
