#pragma once
// The listener's own settings; each service adds its own flags next to these.

#include "AsioForward.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace rummy::server {

struct ServerOptions {
  std::string listen = "127.0.0.1:8080";
  std::string dataDir = "./data";
  // Base address clients reach the server at ("https://rummy.example.com"); empty: the listen address.
  std::string publicUrl;
  unsigned threads = 0;  // 0: one per hardware thread
  unsigned headerTimeoutSeconds = 10;
  unsigned requestTimeoutSeconds = 30;
  std::size_t maxRequestBytes = 64 * 1024;
  // HTTP connections not (yet) upgraded to room sessions.
  std::size_t maxHttpConnections = 2048;
  std::size_t maxHttpConnectionsPerAddress = 128;
  std::vector<std::string> allowedOrigins;  // besides the server's own
  unsigned shutdownGraceSeconds = 3;
};

void addServerOptions(CLI::App& app, ServerOptions& options);

// The network threads `options.threads` asks for: 0 takes one per hardware thread.
unsigned networkThreadsOf(const ServerOptions& options);

// "HOST:PORT" with an IPv4 address, "[IPv6]" or "localhost"; nothing when it does not parse.
std::optional<TcpEndpoint> parseListenAddress(const std::string& text);

// Without trailing slashes; throws std::invalid_argument when it is not an http(s) address.
std::string normalisePublicUrl(std::string url);

}  // namespace rummy::server
