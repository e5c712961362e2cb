/*
 * Decides per address whether a request may pass, refilling that address's bucket from the time
 * since its last visit instead of by a timer. The address hash picks a shard, whose lock covers
 * the lookup, the refill and the spending of a token.
 */
#include "api/RateLimiter.h"

#include <algorithm>

namespace rummy::api {

RateLimiter::RateLimiter(double perSecond, double burst, Clock clock, std::size_t pruneAbove)
    : mPerSecond(perSecond),
      mBurst(std::max(burst, 1.0)),
      mClock(std::move(clock)),
      mPruneAbove(pruneAbove) {}

bool RateLimiter::allow(std::string_view address) {
  if (mPerSecond <= 0) return true;
  auto now = mClock();
  auto& shard = mShards[std::hash<std::string_view>{}(address) % SHARDS];
  std::lock_guard lock(shard.mutex);
  auto found = shard.buckets.find(std::string(address));
  if (found == shard.buckets.end()) {
    // Only an address not yet tracked can trigger the scan, before its own bucket goes in.
    if (shard.buckets.size() >= mPruneAbove) prune(shard, now);
    found = shard.buckets.emplace(std::string(address), Bucket{mBurst, now}).first;
  }
  auto& bucket = found->second;
  std::chrono::duration<double> elapsed = now - bucket.updated;
  // At 5 tokens a second and a burst of 10, a bucket at 0.5 holds 0.5 + 1.5 = 2.0 after 0.3
  // seconds; the cap keeps a long idle time from saving up more than one burst.
  bucket.tokens = std::min(mBurst, bucket.tokens + elapsed.count() * mPerSecond);
  bucket.updated = now;
  if (bucket.tokens < 1.0) {
    ++mRefusals;
    return false;
  }
  bucket.tokens -= 1.0;
  return true;
}

std::size_t RateLimiter::trackedAddresses() {
  std::size_t count = 0;
  for (auto& shard : mShards) {
    std::lock_guard lock(shard.mutex);
    count += shard.buckets.size();
  }
  return count;
}

void RateLimiter::prune(Shard& shard, std::chrono::steady_clock::time_point now) {
  // A bucket that has refilled is the same as a new one, so forgetting it changes no answer.
  std::erase_if(shard.buckets, [&](const auto& entry) {
    std::chrono::duration<double> idle = now - entry.second.updated;
    return entry.second.tokens + idle.count() * mPerSecond >= mBurst;
  });
}

}  // namespace rummy::api
