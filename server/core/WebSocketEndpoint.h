#pragma once
// The service behind rummy-server's WebSocket path: the listener hands it every upgraded connection and
// drives its shutdown.

#include "HttpMessage.h"

#include <cstddef>
#include <string>

namespace rummy::server {

struct TcpSocket;  // TcpSocket.h

class WebSocketEndpoint {
 public:
  virtual ~WebSocketEndpoint() = default;

  // Takes over a connection whose upgrade request has been read (the 101 answer is not yet sent).
  virtual void accept(TcpSocket socket, HttpRequest upgrade, std::string remoteAddress) = 0;

  virtual void appendMetrics(std::string& out) const = 0;

  // Closes every session with a close frame; `forceClose` drops those that did not finish in time.
  virtual void shutdown() = 0;
  virtual void forceClose() = 0;
  virtual std::size_t sessionCount() const = 0;
};

}  // namespace rummy::server
