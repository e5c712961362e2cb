/*
 * Decides whether a request's Origin is acceptable by bringing origins to one spelling and
 * comparing strings. The constructor normalises the configured entries once; each check normalises
 * the header the same way and tries the list, then the address the connection came in on and, over
 * loopback, localhost.
 */
#include "OriginPolicy.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace rummy::server {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Changes ASCII letters only, so the result does not depend on the process's locale.
  for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '[' || c == ']' ||
         c == ':';
}

}  // namespace

std::optional<std::string> OriginPolicy::normalise(std::string_view text) {
  std::string origin = lower(text);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  std::string_view scheme;
  if (origin.starts_with("http://"))
    scheme = "http";
  else if (origin.starts_with("https://"))
    scheme = "https";
  else
    return std::nullopt;
  std::string authority = origin.substr(scheme.size() + 3);
  // A '/' is not a host character, so an origin followed by a path fails here.
  if (authority.empty() || !std::all_of(authority.begin(), authority.end(), isHostCharacter))
    return std::nullopt;
  // The port is what follows the last ':' outside an IPv6 literal's brackets.
  const auto colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  // In "[::1]:8080" the last ':' follows the bracket and starts a port; in "[::1]" it lies inside,
  // so there is no port.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string_view port = std::string_view(authority).substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops quietly at the first non-digit, so "80x" is caught by the end pointer and
    // not by the error code.
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value > 65535)
      return std::nullopt;
    if (colon == 0) return std::nullopt;
    const bool defaultPort = (scheme == "http" && value == 80) || (scheme == "https" && value == 443);
    // Writing the port back from its number also drops leading zeros: "08080" becomes "8080".
    authority = authority.substr(0, colon) + (defaultPort ? "" : ":" + std::to_string(value));
  }
  return std::string(scheme) + "://" + authority;
}

OriginPolicy::OriginPolicy(const std::vector<std::string>& allowed, const std::string& publicUrl) {
  for (const auto& entry : allowed) {
    if (entry == "*") {
      mAnyOrigin = true;
      continue;
    }
    auto origin = normalise(entry);
    if (!origin)
      throw std::invalid_argument("--allowed-origins wants http(s)://host[:port] or *, got \"" + entry +
                                  "\"");
    mAllowed.push_back(std::move(*origin));
  }
  if (!publicUrl.empty()) {
    // The public URL may carry a path; its origin is what precedes it.
    const auto schemeEnd = publicUrl.find("://");
    const auto pathStart =
        schemeEnd == std::string::npos ? std::string::npos : publicUrl.find('/', schemeEnd + 3);
    if (auto origin = normalise(publicUrl.substr(0, pathStart))) mAllowed.push_back(std::move(*origin));
  }
}

bool OriginPolicy::allows(const std::optional<std::string_view>& origin,
                          const boost::asio::ip::tcp::endpoint& local) const {
  // Browsers send an Origin with a WebSocket handshake, so a request without one comes from
  // another kind of client and passes.
  if (!origin || mAnyOrigin) return true;
  const auto wanted = normalise(*origin);
  if (!wanted) return false;  // "null" (sandboxed frames, files) and anything malformed
  if (std::find(mAllowed.begin(), mAllowed.end(), *wanted) != mAllowed.end()) return true;
  // A page served by this server itself, reached at the address the connection came in on.
  if (*wanted == normalise("http://" + urlAuthority(local))) return true;
  // A page opened through the name localhost sends that name, which the numeric comparison above
  // cannot match.
  return local.address().is_loopback() &&
         *wanted == normalise("http://localhost:" + std::to_string(local.port()));
}

std::string urlAuthority(const boost::asio::ip::tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

}  // namespace rummy::server
