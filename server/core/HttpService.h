#pragma once
// The seam between rummy-server's shared listener and the services behind it. The listener owns the
// port, parses HTTP with Boost.Beast and upgrades "/rooms" to WebSocket; every other request goes to the
// first registered service whose `handles` accepts its path, as the plain values of HttpMessage.h.

#include "HttpMessage.h"

#include <functional>
#include <string>
#include <string_view>

namespace rummy::server {

// Called exactly once per request, from any thread; the listener moves the answer back onto the
// connection's own executor before writing it.
using HttpReply = std::function<void(HttpResponse)>;

struct HttpRequestInfo {
  std::string remoteAddress;  // the peer's IP address, for per-address limits
  std::string localAddress;   // the server's "host:port" the connection reached (never the Host header)
};

class HttpService {
 public:
  virtual ~HttpService() = default;

  // True when this service answers requests for `path` (the target without its query).
  virtual bool handles(std::string_view path) const = 0;

  virtual void handle(HttpRequest request, const HttpRequestInfo& info, HttpReply reply) = 0;

  // Why the service cannot do its work now ("profile store cannot write: ..."), empty when it can;
  // "/healthz" answers 503 with it.
  virtual std::string healthProblem() const { return {}; }

  // Appends Prometheus text lines of the service's own counters to "/metrics".
  virtual void appendMetrics(std::string& out) const { (void)out; }

  // Stops accepting work and finishes what is in flight; called once before the process exits.
  virtual void shutdown() {}
};

}  // namespace rummy::server
