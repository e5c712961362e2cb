/*
 * Checks profile values by form alone, without looking anything up. The text checks stop at the
 * first problem and return its message, while parseScore returns a number or nothing. Names are
 * decoded as UTF-8 so that their limit counts code points, whereas ids and addresses are limited
 * in bytes.
 */
#include "api/ProfileFields.h"

#include <charconv>

namespace rummy::api {
namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decodes one UTF-8 sequence at `i`, refusing overlong forms, surrogates and values past U+10FFFF.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The lead byte's top bits give the number of bytes to follow; a stray continuation byte such as
  // 0x80 gives -1 and is refused.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  // Refuses a sequence cut off by the end of the text before any missing byte is read.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  // Strips the length bits. For C3 A9 the mask is 0x1F, leaving 3; adding the low six bits 0x29
  // gives 0xE9.
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next >> 6) != 2) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0x80, 0x800, 0x10000};
  if (value < MIN_FOR_LENGTH[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  // Moves on only after success; checkName's loop relies on this to advance.
  i += static_cast<std::size_t>(extra) + 1;
  return value;
}

}  // namespace

std::string ProfileFields::checkId(std::string_view id) {
  if (id.empty()) return "id is missing";
  if (id.size() > MAX_ID_LENGTH) return "id is longer than 64 characters";
  for (unsigned char c : id)
    if (!isAsciiAlnum(c)) return "id may hold only letters and digits";
  return {};
}

std::string ProfileFields::checkName(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size();) {
    auto codePoint = nextCodePoint(name, i);
    if (!codePoint) return "name is not valid UTF-8";
    // Besides the ASCII and C1 controls, this refuses the Unicode line and paragraph separators.
    if (*codePoint < 0x20 || (*codePoint >= 0x7F && *codePoint <= 0x9F) || *codePoint == 0x2028 ||
        *codePoint == 0x2029)
      return "name holds a control character";
    if (++characters > MAX_NAME_CHARACTERS) return "name is longer than 64 characters";
  }
  return {};
}

std::string ProfileFields::checkAvatarUrl(std::string_view url) {
  if (url.empty()) return {};
  if (url.size() > MAX_AVATAR_URL_LENGTH) return "avatarUrl is longer than 512 characters";
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  std::size_t hostStart = 0;
  if (lower(url.substr(0, 7)) == "http://")
    hostStart = 7;
  else if (lower(url.substr(0, 8)) == "https://")
    hostStart = 8;
  else
    return "avatarUrl must be an http or https address";
  auto hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == hostStart || hostStart == url.size()) return "avatarUrl has no host";
  for (unsigned char c : url) {
    bool allowed = c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' &&
                   c != '`' && c != '{' && c != '|' && c != '}';
    if (!allowed) return "avatarUrl holds a character an address may not hold";
  }
  return {};
}

std::optional<std::int64_t> ProfileFields::parseScore(std::string_view text) {
  std::int64_t value = 0;
  // from_chars takes a minus sign but no plus sign or leading space. "12x" stops at the x, so end
  // falls short of the text's end and the value is refused.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > MAX_SCORE || value < -MAX_SCORE) return std::nullopt;
  return value;
}

}  // namespace rummy::api
