#pragma once
// The parts of an http or https address that a request needs, and the resolution of a redirect's
// Location against the address that answered it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rummy::platform {

struct Url {
  bool secure = false;  // https
  std::string host;     // a name, an IPv4 address, or an IPv6 address without its brackets
  std::uint16_t port = 80;
  std::string target = "/";  // path and query, never empty; the fragment is dropped

  // The Host header value: the port only when it is not the scheme's default, IPv6 in brackets.
  std::string hostHeader() const;
  std::string text() const;
};

// Accepts "http://" and "https://" addresses (scheme case-insensitive). Nothing for anything else, for
// credentials in the address, for a bad port, or for characters that could split an HTTP header.
std::optional<Url> parseUrl(std::string_view text);

// A Location may be absolute, scheme-relative ("//host/p"), absolute-path ("/p") or relative ("p").
std::optional<Url> resolveLocation(const Url& base, std::string_view location);

}  // namespace rummy::platform
