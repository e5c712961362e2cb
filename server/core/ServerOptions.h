#pragma once
// The listener's own settings; each service adds its own flags next to these.

#include <boost/asio/ip/tcp.hpp>

#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace rummy::server {

struct ServerOptions {
  std::string listen = "127.0.0.1:8080";
  std::string dataDir = "./data";
  unsigned threads = 0;  // 0: one per hardware thread
  unsigned requestTimeoutSeconds = 30;
  std::size_t maxRequestBytes = 64 * 1024;
  unsigned shutdownGraceSeconds = 3;
};

void addServerOptions(CLI::App& app, ServerOptions& options);

// "HOST:PORT" with an IPv4 address, "[IPv6]" or "localhost"; nothing when it does not parse.
std::optional<boost::asio::ip::tcp::endpoint> parseListenAddress(const std::string& text);

}  // namespace rummy::server
