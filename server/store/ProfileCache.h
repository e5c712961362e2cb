#pragma once
// Profiles by id as last read or written, so getPlayer mostly skips SQLite (each statement is a read
// transaction with its locks). The writer updates the cache after each commit, before any reply, so a
// client reads its own write. A read may fill the cache only if no commit happened since it began:
// otherwise it could put back a value that a commit just replaced.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/Profile.h"

namespace rummy::store {

class ProfileCache {
 public:
  explicit ProfileCache(std::size_t capacity) : mCapacity(capacity) {}

  // Nothing when `id` is not cached; a cached unknown id is an engaged optional holding nothing.
  std::optional<std::optional<Profile>> find(std::string_view id);
  // Read before the database read that may fill the cache.
  std::uint64_t generation();
  void fill(std::string_view id, const std::optional<Profile>& found, std::uint64_t readGeneration);
  // The profiles a commit stored, as they now are.
  void committed(const std::vector<Profile>& written);

 private:
  void insert(std::string id, std::optional<Profile> value);

  struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::size_t mCapacity;
  std::mutex mMutex;
  std::uint64_t mGeneration = 0;
  std::unordered_map<std::string, std::optional<Profile>, TransparentHash, std::equal_to<>> mEntries;
};

}  // namespace rummy::store
