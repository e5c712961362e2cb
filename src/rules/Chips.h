#pragma once
// Chip arithmetic. Balances live within +-MAX_BALANCE (the range the game server keeps too), so a sum
// never overflows and what the game stores always reads back.

#include <cstdint>

namespace rummy {

struct Chips {
  static constexpr std::int64_t MAX_BALANCE = 1'000'000'000'000'000;

  // `balance` + `change`, held at +-MAX_BALANCE.
  static std::int64_t add(std::int64_t balance, std::int64_t change);
  static bool inRange(std::int64_t balance) { return balance >= -MAX_BALANCE && balance <= MAX_BALANCE; }
};

}  // namespace rummy
