/*
 * Adds to a chip balance with saturation instead of wrap-around.
 */
#include "rules/Chips.h"

#include <algorithm>

namespace rummy {

std::int64_t Chips::add(std::int64_t balance, std::int64_t change) {
  std::int64_t sum = 0;
  // Overflow needs operands of equal sign, so `change` alone tells which limit was passed.
  if (__builtin_add_overflow(balance, change, &sum)) return change > 0 ? MAX_BALANCE : -MAX_BALANCE;
  return std::clamp(sum, -MAX_BALANCE, MAX_BALANCE);
}

}  // namespace rummy
