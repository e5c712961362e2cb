/*
 * Shortens names for display, counting a character at each byte that does not continue a UTF-8
 * sequence.
 */
#include "profile/DisplayName.h"

namespace rummy {
namespace {

bool continuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += !continuationByte(c);
  return n;
}

}  // namespace

std::string DisplayName::cut(std::string_view name) {
  if (codePoints(name) <= THRESHOLD) return std::string(name);
  std::size_t kept = 0, end = 0;
  while (end < name.size()) {
    // With 16 letters the test first holds at the fifteenth, when kept is 14, so the bytes of the
    // fourteenth are already included.
    if (!continuationByte(name[end]) && kept++ == THRESHOLD - 1) break;
    ++end;
  }
  return std::string(name.substr(0, end)) + "...";
}

std::string DisplayName::local(std::string_view name) {
  return name.empty() ? std::string("YOU") : cut(name);
}

}  // namespace rummy
