#pragma once
// A token bucket per client address: `perSecond` requests a second on average, bursts up to `burst`.
// Buckets are sharded by address so the server threads rarely meet on one lock, and a shard forgets
// addresses whose bucket has refilled once it grows large, so a flood of addresses cannot grow memory
// without bound.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rummy::api {

class RateLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // perSecond <= 0 switches the limit off.
  // A shard starts forgetting refilled buckets once it tracks `pruneAbove` addresses.
  RateLimiter(double perSecond, double burst, Clock clock = &std::chrono::steady_clock::now,
              std::size_t pruneAbove = 4096);

  // Takes one token for `address`; false when its bucket is empty.
  bool allow(std::string_view address);
  std::uint64_t refusals() const { return mRefusals.load(); }
  std::size_t trackedAddresses();

 private:
  static constexpr std::size_t SHARDS = 16;

  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point updated;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };

  void prune(Shard& shard, std::chrono::steady_clock::time_point now);

  double mPerSecond;
  double mBurst;
  Clock mClock;
  std::size_t mPruneAbove;
  std::array<Shard, SHARDS> mShards;
  std::atomic<std::uint64_t> mRefusals{0};
};

}  // namespace rummy::api
