/*
 * Registers the server's command-line settings and turns their raw text into usable values. The
 * parse writes into the `ServerOptions` given to `addServerOptions`, with range checks on most of
 * the numbers; the other functions then work on the finished values. The two text functions report
 * bad input differently: `parseListenAddress` returns nothing, `normalisePublicUrl` throws.
 */
#include "ServerOptions.h"

#include "CommandLineSetting.h"

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <thread>

namespace rummy::server {

void addServerOptions(CLI::App& app, ServerOptions& options) {
  addSetting(app, "listen", options.listen, "Address and port to serve on, HOST:PORT");
  addSetting(app, "data", options.dataDir, "Folder of the server's stored data");
  addSetting(app, "public-url", options.publicUrl,
             "Base address clients reach this server at, for the stock avatar addresses and the origin "
             "browsers send (default: the address a connection reached)");
  addSetting(app, "threads", options.threads, "Network threads (0: one per hardware thread)");
  addSetting(app, "header-timeout", options.headerTimeoutSeconds,
             "Seconds to read an HTTP request's headers, counted from the connection or the previous "
             "answer (so also the idle time of a kept-alive connection)")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "request-timeout", options.requestTimeoutSeconds, "Seconds to read one whole HTTP request")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "max-request-bytes", options.maxRequestBytes, "Largest HTTP request (headers and body)")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{64} << 20));
  addSetting(app, "max-http-connections", options.maxHttpConnections,
             "HTTP connections not upgraded to room sessions, in total (at most half the descriptor limit)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000000}));
  addSetting(app, "max-http-connections-per-address", options.maxHttpConnectionsPerAddress,
             "HTTP connections not upgraded to room sessions, per client IP address")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000000}));
  addSetting(app, "allowed-origins", options.allowedOrigins,
             "Web origins (http(s)://host[:port], comma-separated; * for any) whose pages may open room "
             "connections, besides the server's own; clients that send no Origin are always allowed")
      ->delimiter(',');
  // Zero is allowed: sessions still open at the first poll of the shutdown are then dropped at
  // once.
  addSetting(app, "shutdown-grace", options.shutdownGraceSeconds,
             "Seconds that sessions get to close cleanly on SIGTERM/SIGINT")
      ->check(CLI::Range(0u, 60u));
}

std::optional<TcpEndpoint> parseListenAddress(const std::string& text) {
  // Split at the last colon, since an IPv6 host has colons of its own: "[::1]:8080" gives "[::1]"
  // and "8080".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  unsigned port = 0;
  // `from_chars` stops at the first non-digit without an error, so "80x" is caught by the end
  // check; "70000" parses and falls to the range check. Port 0 passes and lets the system pick
  // one.
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error != std::errc{} || end != portText.data() + portText.size() || port > 65535 || portText.empty()) {
    return std::nullopt;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") host = "127.0.0.1";
  boost::system::error_code ec;
  // Takes literal addresses and looks no name up, so a host name other than "localhost" yields
  // nothing.
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  return boost::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port));
}

std::string normalisePublicUrl(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!url.empty() && !url.starts_with("http://") && !url.starts_with("https://"))
    throw std::invalid_argument("--public-url must be an http or https address");
  return url;
}

unsigned networkThreadsOf(const ServerOptions& options) {
  if (options.threads > 0) return options.threads;
  // `hardware_concurrency` may return 0 when it cannot tell, but the runtime needs at least one
  // thread for its first context.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace rummy::server
