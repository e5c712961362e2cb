#pragma once
// Reading the stored chips balance. The store keeps it as decimal text; text that is not a balance counts
// as 0, so a damaged value is topped up like an empty purse, and the stored settings that held it are
// kept aside first, so the old balance is never lost silently.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/Chips.h"

namespace rummy {

namespace platform {
class SettingsStore;
}

struct ChipBalance {
  static constexpr std::string_view DEFAULT_TEXT = "5000";
  static constexpr std::int64_t LOW_BALANCE = 80;  // a balance below this is topped up
  static constexpr std::int64_t BONUS = 5000;

  // A decimal within +-Chips::MAX_BALANCE, blanks around it allowed; anything else (also a larger
  // number) is nothing.
  static std::optional<std::int64_t> read(std::string_view text);
  // `read`, with 0 for nothing.
  static std::int64_t parse(std::string_view text);
  // The balance stored under `key`, the default balance when none is; a stored value that does not read
  // is 0, and the store's document that held it is set aside (SettingsStore::setAsideFor).
  static std::int64_t readStored(platform::SettingsStore& store, std::string_view key);
};

}  // namespace rummy
