#pragma once
// What an HTTP connection may reach (the WebSocket endpoint, the registered services, /metrics) and the
// bounds every connection is held to.

#include "ConnectionQuota.h"
#include "HttpService.h"
#include "OriginPolicy.h"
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
  unsigned headerTimeoutSeconds = 10;
  unsigned requestTimeoutSeconds = 30;
  ConnectionQuota quota;
  OriginPolicy origins;

  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint64_t> notFound{0};
  std::atomic<std::uint64_t> badRequests{0};
  std::atomic<std::uint64_t> refusedOrigins{0};

  std::string metricsText() const;
};

}  // namespace rummy::server
