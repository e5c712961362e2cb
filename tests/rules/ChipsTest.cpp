// Chip sums are held at +-10^15, whatever they add.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rules/Chips.h"

namespace rummy {
namespace {

// Covers sums just past the limit and sums past what 64 bits hold: MAX - 10 plus 11 gives MAX, and
// so does HUGE plus HUGE, which a plain addition would overflow. Balances already out of range are
// valid input.
TEST(Chips, SumsSaturateAtTheBalanceRange) {
  constexpr std::int64_t MAX = Chips::MAX_BALANCE;
  constexpr std::int64_t HUGE = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t balance, change, sum;
  } cases[] = {
      {5000, 240, 5240},      {5000, -80, 4920},
      {40, -80, -40},         {MAX - 10, 10, MAX},
      {MAX - 10, 11, MAX},    {-MAX + 5, -80, -MAX},
      {HUGE - 127, 240, MAX},  // the sum that overflowed and was stored as -9223372036854775680
      {HUGE, HUGE, MAX},      {std::numeric_limits<std::int64_t>::min(), -1, -MAX},
      {HUGE, -HUGE, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Chips::add(c.balance, c.change), c.sum) << c.balance << " + " << c.change;
  // Both ends belong to the range; one chip beyond either is outside.
  EXPECT_TRUE(Chips::inRange(MAX));
  EXPECT_TRUE(Chips::inRange(-MAX));
  EXPECT_FALSE(Chips::inRange(MAX + 1));
  EXPECT_FALSE(Chips::inRange(-MAX - 1));
}

}  // namespace
}  // namespace rummy
