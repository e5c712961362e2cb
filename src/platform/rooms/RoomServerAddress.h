#pragma once
// The room service's address: "ws://HOST[:PORT][/PATH]" or "wss://…" (TLS). The port defaults to 80 or 443
// and an empty path to "/rooms", the service's path on rummy-server.

#include <optional>
#include <string>
#include <string_view>

namespace rummy::platform {

struct RoomServerAddress {
  bool secure = false;
  std::string host;  // without the brackets of an IPv6 literal
  std::string port;
  std::string path;

  // The Host header's value: the host, and the port when it is not the scheme's default.
  std::string hostHeader() const;
  // The address written out again, in its full form ("ws://127.0.0.1:8080/rooms").
  std::string url() const;

  static std::optional<RoomServerAddress> parse(std::string_view url);
};

}  // namespace rummy::platform
