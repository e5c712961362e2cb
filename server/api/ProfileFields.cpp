/*
 * Judges the id, name, picture address and score of a profile from their text alone, with no
 * shared state and no host lookups. Names are decoded one code point at a time and tested against
 * the character classes. Picture addresses pass a syntax check, then a comparison with the
 * server's own origin, and only if that fails the https and public host rules.
 */
#include "api/ProfileFields.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace rummy::api {
namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decodes one UTF-8 sequence at `i`, refusing overlong forms, surrogates and values past U+10FFFF.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
  // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and break
  // the shifts below.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The lead byte's high bits give the number of bytes to follow: 0xE2 >> 4 is 14, so two. A stray
  // continuation byte such as 0x80 matches no pattern and gives -1.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  // The mask keeps the lead's payload bits. For E2 82 AC it leaves 2, then 0x82, then 0x20AC, the
  // euro sign.
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next >> 6) != 2) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0x80, 0x800, 0x10000};
  // C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, and is refused as overlong.
  if (value < MIN_FOR_LENGTH[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  // The index moves only on success, so a caller must stop on nullopt or it would loop forever.
  i += static_cast<std::size_t>(extra) + 1;
  return value;
}

// Characters that reorder the text around them: a name made of them can pass for another.
bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Spaces and characters drawn as nothing (zero-width joiners, fillers, variation selectors, tags).
bool isBlank(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0xAD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x1680 ||
         c == 0x180E || (c >= 0x2000 && c <= 0x200D) || c == 0x202F || (c >= 0x205F && c <= 0x2064) ||
         c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// An IPv4 address only the local machine or network reaches (loopback, private, link-local, shared,
// reserved, multicast).
bool isNonPublic(std::uint32_t address) {
  auto in = [address](std::uint32_t network, int bits) {
    return (address >> (32 - bits)) == (network >> (32 - bits));
  };
  return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
         in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0A80000, 16) ||
         in(0xC6120000, 15) || address >= 0xE0000000;
}

// Why `host` (lower case, no port) is not a public one, empty when it is. A last label that looks like a
// number makes the whole host an IPv4 address to browsers ("2130706433" is 127.0.0.1), so it must be a
// plain public dotted quad.
std::string checkPublicHost(std::string_view host) {
  if (host.empty()) return "avatarUrl has no host";
  if (host.front() == '[') return "avatarUrl must name its host, not an IPv6 address";
  if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local") ||
      host.ends_with(".internal") || host.ends_with(".home.arpa"))
    return "avatarUrl must be on a public host";
  // Searching from size - 2 skips a trailing dot, so "127.0.0.1." still yields "1". With no dot
  // found, npos + 1 wraps to 0 and the whole host is the label.
  std::string_view last = host.substr(host.find_last_of('.', host.size() - 2) + 1);
  if (last.ends_with('.')) last.remove_suffix(1);
  const bool numeric = !last.empty() && ((last[0] >= '0' && last[0] <= '9'));
  if (!numeric) return {};
  in_addr address{};
  // inet_pton takes only four decimal parts, so short or hex forms such as "127.1" and
  // "0x7f000001" are refused here.
  if (::inet_pton(AF_INET, std::string(host).c_str(), &address) != 1)
    return "avatarUrl must be on a public host";
  if (isNonPublic(ntohl(address.s_addr))) return "avatarUrl must be on a public host";
  return {};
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
  // Counts code points, not bytes: 64 characters may take up to 256 bytes.
  std::size_t characters = 0;
  bool shows = false;
  for (std::size_t i = 0; i < name.size();) {
    auto codePoint = nextCodePoint(name, i);
    if (!codePoint) return "name is not valid UTF-8";
    if (*codePoint < 0x20 || (*codePoint >= 0x7F && *codePoint <= 0x9F) || *codePoint == 0x2028 ||
        *codePoint == 0x2029)
      return "name holds a control character";
    if (isBidiControl(*codePoint)) return "name holds a character that reorders text";
    shows = shows || !isBlank(*codePoint);
    if (++characters > MAX_NAME_CHARACTERS) return "name is longer than 64 characters";
  }
  // An empty name never enters the loop and would otherwise be reported as having no visible
  // character.
  if (name.empty()) return "name is empty";
  if (!shows) return "name has no visible character";
  return {};
}

std::string ProfileFields::checkAddress(std::string_view url) {
  if (url.empty()) return {};
  if (url.size() > MAX_AVATAR_URL_LENGTH) return "avatarUrl is longer than 512 characters";
  std::size_t hostStart = 0;
  if (lowerAscii(url.substr(0, 7)) == "http://")
    hostStart = 7;
  else if (lowerAscii(url.substr(0, 8)) == "https://")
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

std::string ProfileFields::checkAvatarUrl(std::string_view url, std::string_view ownOrigin) {
  if (auto problem = checkAddress(url); !problem.empty() || url.empty()) return problem;
  // checkAddress has passed, so "://" is present and hostStart is 7 for http or 8 for https.
  const std::size_t hostStart = url.find("://") + 3;
  const std::string authority =
      lowerAscii(url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart));
  if (authority.find('@') != std::string::npos) return "avatarUrl may not hold a user name or password";
  while (ownOrigin.ends_with('/')) ownOrigin.remove_suffix(1);
  // Scheme, host and port must all match. This comes before the https and public host rules
  // because the server's own origin may be plain http on loopback.
  if (!ownOrigin.empty() && lowerAscii(url.substr(0, hostStart)) + authority == lowerAscii(ownOrigin))
    return {};
  if (hostStart != 8) return "avatarUrl must be an https address";
  std::string_view host = authority;
  // Cuts the port. A bracketed IPv6 host has colons of its own and stays whole for checkPublicHost
  // to refuse.
  if (!host.starts_with('[')) host = host.substr(0, host.find(':'));
  return checkPublicHost(host);
}

std::optional<std::int64_t> ProfileFields::parseScore(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test is what refuses
  // "12abc"; a value past 64 bits sets the error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > MAX_SCORE || value < -MAX_SCORE) return std::nullopt;
  return value;
}

}  // namespace rummy::api
