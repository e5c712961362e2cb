/*
 * Takes a Redis URL apart from the outside in: scheme, credentials, database, then host and port.
 * Each step cuts its part off the remaining text, so a later step never sees the delimiters of an
 * earlier one. Parts left out keep the defaults of the struct, while a malformed one ends the
 * parse with a message in `error`.
 */
#include "RedisAddress.h"

#include <charconv>

namespace rummy::redis {
namespace {

// The whole text must be digits in range: "6379x" stops before the end and is refused. On failure
// `out` stays as it was.
bool parseNumber(std::string_view text, int lowest, int highest, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
    return false;
  out = value;
  return true;
}

}  // namespace

std::optional<RedisAddress> RedisAddress::parse(const std::string& url, std::string& error) {
  constexpr std::string_view SCHEME = "redis://";
  if (url.compare(0, SCHEME.size(), SCHEME) != 0) {
    error = "a Redis address starts with redis://";
    return std::nullopt;
  }
  std::string_view rest = std::string_view(url).substr(SCHEME.size());
  RedisAddress address;
  // The last @ ends the credentials, so a password may hold one itself: ":a@b@host" gives password
  // "a@b" and host "host".
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = rest.substr(0, at);
    // "user:password" or ":password"; Redis before ACLs knows only the password.
    const auto colon = credentials.find(':');
    address.password =
        std::string(colon == std::string_view::npos ? credentials : credentials.substr(colon + 1));
    rest = rest.substr(at + 1);
  }
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    const std::string_view db = rest.substr(slash + 1);
    // A bare trailing slash is accepted and leaves database 0.
    if (!db.empty() && !parseNumber(db, 0, 1 << 20, address.database)) {
      error = "the database after the / is a number";
      return std::nullopt;
    }
    rest = rest.substr(0, slash);
  }
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {  // [IPv6]:port
    const auto close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "an IPv6 address ends with ]";
      return std::nullopt;
    }
    // "[::1]:6380" has its bracket at index 4: the host is the 3 characters from index 1, the port
    // starts at index 6.
    address.host = std::string(rest.substr(1, close - 1));
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') {
        error = "a port follows the host after a colon";
        return std::nullopt;
      }
      port = rest.substr(close + 2);
    }
  } else {
    const auto colon = rest.find(':');
    // Without a colon the length is npos, which takes the whole rest as the host.
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) port = rest.substr(colon + 1);
  }
  if (!port.empty() && !parseNumber(port, 1, 65535, address.port)) {
    error = "the port is a number from 1 to 65535";
    return std::nullopt;
  }
  if (address.host.empty()) {
    error = "the address names no host";
    return std::nullopt;
  }
  return address;
}

std::string RedisAddress::display() const {
  return host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

}  // namespace rummy::redis
