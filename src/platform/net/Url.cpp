/*
 * Splits http and https addresses into the parts a request needs, writes them back out, and works
 * out where a redirect's Location leads. parseUrl checks the text for blanks and control
 * characters before cutting it up, then validates host and port, giving nothing at the first part
 * that fails. resolveLocation hands a Location that names its host to parseUrl; for the others it
 * replaces the target in a copy of the base, so it has to make the character check itself.
 */
#include "platform/net/Url.h"

#include <algorithm>
#include <cctype>

namespace rummy::platform {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a plain char can hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Control characters and blanks would let an address inject header lines or break the request line.
bool safeForRequestLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes from 0x80 up could be negative and be refused as if they were
    // control characters.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

std::optional<std::uint16_t> parsePort(std::string_view digits) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow; 65536 is then refused
  // by the range test.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A host is a bracketed IPv6 literal or a name / IPv4 address of the characters RFC 3986 allows there;
// anything else (a stray bracket, say) would not survive being written back into an address or header.
bool validHost(std::string_view host, bool bracketed) {
  if (host.empty()) return false;
  if (bracketed) {
    return host.find(':') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
             return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
           });
  }
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
  });
}

}  // namespace

std::string Url::hostHeader() const {
  // validHost lets a colon through only in a bracketed host, so a colon here means IPv6: "::1" on
  // port 8080 gives "[::1]:8080".
  std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != (secure ? 443 : 80)) header += ":" + std::to_string(port);
  return header;
}

std::string Url::text() const {
  return (secure ? "https://" : "http://") + hostHeader() + target;
}

std::optional<Url> parseUrl(std::string_view text) {
  Url url;
  if (startsWithNoCase(text, "https://")) {
    url.secure = true;
    url.port = 443;
    text.remove_prefix(8);
  } else if (startsWithNoCase(text, "http://")) {
    text.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  if (!safeForRequestLine(text)) return std::nullopt;
  if (auto fragment = text.find('#'); fragment != std::string_view::npos) text = text.substr(0, fragment);

  std::size_t authorityEnd = text.find_first_of("/?");
  std::string_view authority = text.substr(0, authorityEnd);
  std::string_view rest =
      authorityEnd == std::string_view::npos ? std::string_view{} : text.substr(authorityEnd);
  // Only the part before the path is searched, so an '@' in a path or query is accepted.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host;
  std::string_view port;
  const bool bracketed = !authority.empty() && authority.front() == '[';
  if (bracketed) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8080" the closing bracket is at 4, so the host is the 3 characters "::1" and
    // ":8080" remains.
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    // The first colon splits, so an unbracketed "::1" leaves an empty host, which validHost
    // refuses.
    std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
  }
  if (!validHost(host, bracketed)) return std::nullopt;
  if (!port.empty()) {
    auto number = parsePort(port);
    if (!number) return std::nullopt;
    url.port = *number;
  }
  url.host = std::string(host);
  std::transform(url.host.begin(), url.host.end(), url.host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  url.target = rest.empty() ? "/" : (rest.front() == '?' ? "/" + std::string(rest) : std::string(rest));
  return url;
}

std::optional<Url> resolveLocation(const Url& base, std::string_view location) {
  if (startsWithNoCase(location, "http://") || startsWithNoCase(location, "https://"))
    return parseUrl(location);
  if (location.empty() || !safeForRequestLine(location)) return std::nullopt;
  // Has to come before the single-slash case below, which would take the host for part of a path.
  if (location.substr(0, 2) == "//")
    return parseUrl((base.secure ? "https:" : "http:") + std::string(location));
  if (location.find("://") != std::string_view::npos) return std::nullopt;  // another scheme

  Url next = base;
  if (auto fragment = location.find('#'); fragment != std::string_view::npos)
    location = location.substr(0, fragment);
  // A Location that was only a fragment leads back to the base address.
  if (location.empty()) return next;
  if (location.front() == '/') {
    next.target = std::string(location);
  } else if (location.front() == '?') {
    // "?y=2" against "/a/b?x=1" gives "/a/b?y=2".
    next.target = base.target.substr(0, base.target.find('?')) + std::string(location);
  } else {
    // The query is cut off first so that a slash inside it is not taken for the path's last one:
    // "c" against "/a/b?x=/1" gives "/a/c".
    std::string path = base.target.substr(0, base.target.find('?'));
    next.target = path.substr(0, path.rfind('/') + 1) + std::string(location);
  }
  return next;
}

}  // namespace rummy::platform
