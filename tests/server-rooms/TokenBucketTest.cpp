// The rate arithmetic behind the frame-rate limit and the byte budgets, in virtual time.

#include "TokenBucket.h"

#include <gtest/gtest.h>

namespace rummy::rooms {
namespace {

using namespace std::chrono_literals;
using Clock = TokenBucket::Clock;

const Clock::time_point START = Clock::time_point{} + 1h;

TEST(TokenBucket, RefusesPastTheBurstAndRefillsAtTheRate) {
  TokenBucket bucket(10, 20);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(bucket.tryTake(1, START)) << i;
  EXPECT_FALSE(bucket.tryTake(1, START));
  EXPECT_FALSE(bucket.tryTake(1, START + 90ms));
  EXPECT_TRUE(bucket.tryTake(1, START + 100ms));
  // A long pause refills up to the burst, no further.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(bucket.tryTake(1, START + 1h)) << i;
  EXPECT_FALSE(bucket.tryTake(1, START + 1h));
}

TEST(TokenBucket, ChargingPastEmptyIsADebtRepaidAtTheRate) {
  TokenBucket bucket(1000, 2000);  // bytes per second
  bucket.charge(1500, START);
  EXPECT_EQ(bucket.debt(START), Clock::duration::zero());
  bucket.charge(1000, START);  // 500 bytes owed: half a second
  EXPECT_EQ(bucket.debt(START), Clock::duration(500ms));
  EXPECT_EQ(bucket.debt(START + 200ms), Clock::duration(300ms));
  EXPECT_EQ(bucket.debt(START + 500ms), Clock::duration::zero());
  // A frame larger than the burst is taken whole and owed.
  bucket.charge(16000, START + 10s);
  EXPECT_EQ(bucket.debt(START + 10s), Clock::duration(14s));
  EXPECT_FALSE(bucket.tryTake(1, START + 10s));
}

TEST(TokenBucket, ARateOfZeroIsNoLimit) {
  TokenBucket bucket(0, 0);
  EXPECT_FALSE(bucket.limited());
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(bucket.tryTake(1, START));
  bucket.charge(1e9, START);
  EXPECT_EQ(bucket.debt(START), Clock::duration::zero());
}

}  // namespace
}  // namespace rummy::rooms
