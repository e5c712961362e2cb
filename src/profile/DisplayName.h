#pragma once
// How names are shown on seats, the result screen and the title screen.

#include <string>
#include <string_view>

namespace rummy {

struct DisplayName {
  static constexpr std::size_t THRESHOLD = 15;  // longest name shown whole

  // A name of more than 15 characters becomes its first 14 followed by "..."; characters are counted as
  // UTF-8 code points so a name is never cut inside a letter.
  static std::string cut(std::string_view name);
  // As `cut`, and an empty local name shows as "YOU".
  static std::string local(std::string_view name);
};

}  // namespace rummy
