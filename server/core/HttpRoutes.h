#pragma once
// What an HTTP connection may reach: the WebSocket endpoint, the registered services and /metrics.

#include "HttpService.h"
#include "WebSocketEndpoint.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace rummy::server {

struct HttpRoutes {
  WebSocketEndpoint* rooms = nullptr;  // served at "/rooms"
  std::vector<HttpService*> services;
  std::size_t maxRequestBytes = 64 * 1024;
  unsigned requestTimeoutSeconds = 30;

  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint64_t> notFound{0};
  std::atomic<std::uint64_t> badRequests{0};

  std::string metricsText() const;
};

}  // namespace rummy::server
