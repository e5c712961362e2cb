/*
 * Turns stored text into a chips balance: readStored() fetches it or takes the default, and read()
 * trims, parses and range-checks it.
 */
#include "profile/ChipBalance.h"

#include <charconv>
#include <string>

#include "platform/store/SettingsStore.h"

namespace rummy {

std::optional<std::int64_t> ChipBalance::read(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" gives 12 with `end` short of
  // the text; comparing `end` refuses it. Overflow shows up in `error`.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!Chips::inRange(value)) return std::nullopt;
  return value;
}

std::int64_t ChipBalance::parse(std::string_view text) {
  return read(text).value_or(0);
}

std::int64_t ChipBalance::readStored(platform::SettingsStore& store, std::string_view key) {
  if (!store.hasKey(key)) return parse(DEFAULT_TEXT);
  const std::optional<std::int64_t> balance = read(store.getText(key));
  // Set aside before 0 is returned, since the caller may go on to store a new balance under the
  // key.
  if (!balance) store.setAsideFor(key, "not a whole number within +-" + std::to_string(Chips::MAX_BALANCE));
  return balance.value_or(0);
}

}  // namespace rummy
