#pragma once
// The local logins lately used, by the digest of their token, so that a token is checked from memory and
// the store is read only for one not seen lately. Bounded: past its capacity the login least lately used
// goes. It is split in shards with a lock each, so that network threads checking tokens at once seldom
// wait for one another.

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/Profile.h"

namespace rummy::api {

class LoginCache {
 public:
  explicit LoginCache(std::size_t capacity);

  std::optional<store::LocalUser> find(std::string_view tokenHash);
  // Adds the login or replaces what was kept of it.
  void put(const store::LocalUser& user);
  // Moves a kept login's last use forward to `unixSeconds` (never back).
  void used(std::string_view tokenHash, std::int64_t unixSeconds);
  void forget(std::string_view tokenHash);

 private:
  struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Shard {
    std::mutex mutex;
    std::list<store::LocalUser> recent;  // most lately used first
    std::unordered_map<std::string, std::list<store::LocalUser>::iterator, TransparentHash, std::equal_to<>>
        byHash;
  };
  static constexpr std::size_t SHARDS = 16;

  Shard& shardOf(std::string_view tokenHash);

  std::size_t mShardCapacity;
  std::array<Shard, SHARDS> mShards;
};

}  // namespace rummy::api
