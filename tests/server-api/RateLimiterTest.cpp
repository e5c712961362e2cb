#include "api/RateLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "api/ApiContext.h"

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

// Three hundred players behind one carrier NAT, in virtual time: all open the title screen within ten
// seconds (a login, a profile read), then each starts a table every one to three minutes (random profiles
// and three avatars) and saves the profile when its round ends, twice in a row when it quits. The default
// figures let all of it through; a flood from the same address is still cut at the ceiling.
TEST(RateLimiter, TheDefaultFiguresPassANatOfThreeHundredPlayersButNotAFlood) {
  const ApiSettings defaults;
  VirtualClock clock;
  RateLimiter perAddress(defaults.perAddress.perSecond, defaults.perAddress.burst, clock.function());
  RateLimiter writesPerAddress(defaults.writesPerAddress.perSecond, defaults.writesPerAddress.burst,
                               clock.function());
  RateLimiter writesPerUser(defaults.writesPerUser.perSecond, defaults.writesPerUser.burst, clock.function());
  const std::string nat = "100.64.0.1";

  struct Event {
    std::chrono::milliseconds at;
    int player;
    bool write;
  };
  std::vector<Event> events;
  std::mt19937 random(7);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  constexpr int PLAYERS = 300;
  for (int player = 0; player < PLAYERS; ++player) {
    std::chrono::milliseconds at{uniform(0, 10000)};
    events.push_back({at, player, true});
    events.push_back({at + 200ms, player, false});
    while (at < 10min) {
      at += std::chrono::milliseconds(uniform(60000, 180000));
      for (int read = 0; read < 4; ++read) events.push_back({at + read * 50ms, player, false});
      events.push_back({at + 55s, player, true});
      if (uniform(0, 9) == 0) events.push_back({at + 56s, player, true});
    }
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  const auto start = clock.now;
  for (const auto& event : events) {
    clock.now = start + event.at;
    ASSERT_TRUE(perAddress.allow(nat)) << "read ceiling at " << event.at.count() << " ms";
    if (!event.write) continue;
    ASSERT_TRUE(writesPerAddress.allow(nat)) << "address writes at " << event.at.count() << " ms";
    ASSERT_TRUE(writesPerUser.allow("player" + std::to_string(event.player))) << event.at.count() << " ms";
  }

  int passed = 0;
  for (int i = 0; i < 2000; ++i) {
    clock.now += 500us;  // 2,000 requests a second
    passed += perAddress.allow("203.0.113.9");
  }
  EXPECT_LT(passed, 700) << "the burst and one second of refill, no more";
}

}  // namespace
}  // namespace rummy::api
