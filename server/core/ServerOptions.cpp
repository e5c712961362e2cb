#include "ServerOptions.h"

#include "CommandLineSetting.h"

#include <charconv>

namespace rummy::server {

void addServerOptions(CLI::App& app, ServerOptions& options) {
  addSetting(app, "listen", options.listen, "Address and port to serve on, HOST:PORT");
  addSetting(app, "data", options.dataDir, "Folder of the server's stored data");
  addSetting(app, "threads", options.threads, "Network threads (0: one per hardware thread)");
  addSetting(app, "request-timeout", options.requestTimeoutSeconds,
             "Seconds to read one HTTP request, and the idle time of a kept-alive connection")
      ->check(CLI::Range(1u, 3600u));
  addSetting(app, "max-request-bytes", options.maxRequestBytes, "Largest HTTP request (headers and body)")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{64} << 20));
  addSetting(app, "shutdown-grace", options.shutdownGraceSeconds,
             "Seconds that sessions get to close cleanly on SIGTERM/SIGINT")
      ->check(CLI::Range(0u, 60u));
}

std::optional<boost::asio::ip::tcp::endpoint> parseListenAddress(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error != std::errc{} || end != portText.data() + portText.size() || port > 65535 || portText.empty()) {
    return std::nullopt;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") host = "127.0.0.1";
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  return boost::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port));
}

}  // namespace rummy::server
