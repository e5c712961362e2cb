/*
 * Turns the stored balance text into a chip count by trimming it, parsing it whole and checking
 * its range.
 */
#include "profile/ChipBalance.h"

#include <charconv>

namespace rummy {

std::int64_t ChipBalance::parse(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters reject the whole text, so "12x" gives 0, not 12.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return 0;
  if (!Chips::inRange(value)) return 0;
  return value;
}

}  // namespace rummy
