/*
 * A least-recently-used cache split into shards with a mutex each, so threads working on different
 * shards do not wait for each other. `recent` holds the users, newest first, and `byHash` finds
 * their list nodes; both must change together under the lock. find() returns a copy, so callers
 * hold nothing inside a shard.
 */
#include "api/LoginCache.h"

#include <algorithm>

namespace rummy::api {

// A capacity below SHARDS would divide to 0, and put() would then evict from an empty list.
LoginCache::LoginCache(std::size_t capacity) : mShardCapacity(std::max<std::size_t>(1, capacity / SHARDS)) {}

LoginCache::Shard& LoginCache::shardOf(std::string_view tokenHash) {
  return mShards[TransparentHash{}(tokenHash) % SHARDS];
}

std::optional<store::LocalUser> LoginCache::find(std::string_view tokenHash) {
  Shard& shard = shardOf(tokenHash);
  std::lock_guard lock(shard.mutex);
  auto found = shard.byHash.find(tokenHash);
  if (found == shard.byHash.end()) return std::nullopt;
  // Relinks the node without copying it, so the iterator in `byHash` stays valid.
  shard.recent.splice(shard.recent.begin(), shard.recent, found->second);
  return *found->second;
}

void LoginCache::put(const store::LocalUser& user) {
  Shard& shard = shardOf(user.tokenHash);
  std::lock_guard lock(shard.mutex);
  if (auto found = shard.byHash.find(user.tokenHash); found != shard.byHash.end()) {
    *found->second = user;
    shard.recent.splice(shard.recent.begin(), shard.recent, found->second);
    return;
  }
  if (shard.byHash.size() >= mShardCapacity) {
    // The index entry goes first, while the node's hash can still be read.
    shard.byHash.erase(shard.recent.back().tokenHash);
    shard.recent.pop_back();
  }
  shard.recent.push_front(user);
  shard.byHash.emplace(user.tokenHash, shard.recent.begin());
}

void LoginCache::used(std::string_view tokenHash, std::int64_t unixSeconds) {
  Shard& shard = shardOf(tokenHash);
  std::lock_guard lock(shard.mutex);
  // The later time wins, so uses recorded out of order cannot move a login back.
  if (auto found = shard.byHash.find(tokenHash); found != shard.byHash.end())
    found->second->lastUsedAt = std::max(found->second->lastUsedAt, unixSeconds);
}

void LoginCache::forget(std::string_view tokenHash) {
  Shard& shard = shardOf(tokenHash);
  std::lock_guard lock(shard.mutex);
  if (auto found = shard.byHash.find(tokenHash); found != shard.byHash.end()) {
    shard.recent.erase(found->second);
    shard.byHash.erase(found);
  }
}

}  // namespace rummy::api
