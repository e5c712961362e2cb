/*
 * Converts between a WebSocket URL and its scheme, host, port and path. parse splits the text and
 * fills in defaults, returning nullopt for input it rejects; url and hostHeader put the parts
 * together again, leaving out a default port.
 */
#include "platform/rooms/RoomServerAddress.h"

#include <algorithm>
#include <cctype>

namespace rummy::platform {

std::string RoomServerAddress::hostHeader() const {
  // Only an IPv6 literal has a colon in its host, and parse stores it without brackets; "::1"
  // becomes "[::1]" so that its colons cannot be taken for the port's.
  std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != (secure ? "443" : "80")) name += ":" + port;
  return name;
}

std::string RoomServerAddress::url() const {
  return (secure ? "wss://" : "ws://") + hostHeader() + path;
}

std::optional<RoomServerAddress> RoomServerAddress::parse(std::string_view url) {
  RoomServerAddress address;
  if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else if (url.starts_with("wss://")) {
    address.secure = true;
    url.remove_prefix(6);
  } else {
    return std::nullopt;
  }
  auto pathStart = url.find('/');
  std::string_view authority = url.substr(0, pathStart);
  address.path = pathStart == std::string_view::npos ? "/rooms" : std::string(url.substr(pathStart));
  if (address.path == "/") address.path = "/rooms";

  std::string_view portText;
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8080" `close` is 4, so three characters from index 1 give "::1" and ":8080"
    // remains for the port.
    address.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      portText = after.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else {
    auto colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    }
  }
  if (address.host.empty() || address.host.find('@') != std::string::npos) return std::nullopt;
  if (portText.empty()) {
    address.port = address.secure ? "443" : "80";
  } else {
    // Five digits at most keep std::stoi within int, so it cannot throw here.
    if (portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      return std::nullopt;
    int port = std::stoi(std::string(portText));
    if (port < 1 || port > 65535) return std::nullopt;
    // Written back from the number to drop leading zeros: "0080" becomes "80", which hostHeader
    // recognises as the default.
    address.port = std::to_string(port);
  }
  return address;
}

}  // namespace rummy::platform
