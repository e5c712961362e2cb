#pragma once
// Reading the stored chips balance. The store keeps it as decimal text; text that is not a number counts
// as 0, so a damaged value is topped up like an empty purse.

#include <cstdint>
#include <string_view>

#include "rules/Chips.h"

namespace rummy {

struct ChipBalance {
  static constexpr std::string_view DEFAULT_TEXT = "5000";
  static constexpr std::int64_t LOW_BALANCE = 80;  // a balance below this is topped up
  static constexpr std::int64_t BONUS = 5000;

  // A decimal within +-Chips::MAX_BALANCE, blanks around it allowed; anything else (also a larger
  // number) reads as 0.
  static std::int64_t parse(std::string_view text);
};

}  // namespace rummy
