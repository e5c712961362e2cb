#pragma once
// Which web pages may open room connections. A browser names the page's origin in the upgrade request;
// without a check, any site a player visits could open rooms in the player's name. Allowed are the
// server's own origins (its public URL and the address the connection reached) and a configured list;
// a request without Origin comes from a program, not a browser page, and is allowed.

#include <boost/asio/ip/tcp.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::server {

class OriginPolicy {
 public:
  // `allowed` holds origins ("https://game.example", "http://host:8080") or "*" for any; `publicUrl` is the
  // server's public base address (may be empty). Throws std::invalid_argument for an entry that is no origin.
  OriginPolicy(const std::vector<std::string>& allowed, const std::string& publicUrl);
  OriginPolicy() = default;

  // `origin` is the header's value, nothing when it is absent; `local` is the server's end of the connection.
  bool allows(const std::optional<std::string_view>& origin,
              const boost::asio::ip::tcp::endpoint& local) const;

  // "scheme://host[:port]" in lower case without a default port, or nothing when `text` is no http(s) origin.
  static std::optional<std::string> normalise(std::string_view text);

 private:
  bool mAnyOrigin = false;
  std::vector<std::string> mAllowed;  // normalised
};

// "host:port" of an endpoint as a URL authority ("[::1]:8080" for IPv6; IPv4-mapped addresses as IPv4).
std::string urlAuthority(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace rummy::server
