#include "api/RateLimiter.h"

#include <gtest/gtest.h>

namespace rummy::api {
namespace {

using namespace std::chrono_literals;

struct VirtualClock {
  std::chrono::steady_clock::time_point now{};
  RateLimiter::Clock function() {
    return [this] { return now; };
  }
};

TEST(RateLimiter, BurstThenSteadyRatePerAddress) {
  VirtualClock clock;
  RateLimiter limiter(2.0, 3.0, clock.function());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1")) << i;
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  EXPECT_TRUE(limiter.allow("10.0.0.2")) << "another address has its own bucket";
  clock.now += 499ms;
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  clock.now += 2ms;
  EXPECT_TRUE(limiter.allow("10.0.0.1")) << "one token back after half a second at 2/s";
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  clock.now += 1h;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1")) << "refill stops at the burst";
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  EXPECT_EQ(limiter.refusals(), 4u);
}

TEST(RateLimiter, AFloodOfAddressesIsForgottenOnceIdleButActiveLimitsHold) {
  VirtualClock clock;
  RateLimiter limiter(1.0, 2.0, clock.function(), 64);  // 16 shards of 64
  for (int i = 0; i < 3000; ++i) limiter.allow("old-" + std::to_string(i));
  EXPECT_EQ(limiter.trackedAddresses(), 3000u) << "no bucket has refilled, so none may be forgotten";
  clock.now += 10s;
  EXPECT_TRUE(limiter.allow("victim"));
  EXPECT_TRUE(limiter.allow("victim"));
  for (int i = 0; i < 3000; ++i) limiter.allow("new-" + std::to_string(i));
  EXPECT_LT(limiter.trackedAddresses(), 4000u) << "refilled buckets were dropped";
  EXPECT_FALSE(limiter.allow("victim")) << "a drained bucket survives the pruning";
}

TEST(RateLimiter, ZeroRateMeansNoLimit) {
  RateLimiter limiter(0, 1);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("127.0.0.1"));
}

}  // namespace
}  // namespace rummy::api
