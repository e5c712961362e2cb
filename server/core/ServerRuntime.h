#pragma once
// rummy-server's process frame: the network threads, each running an io_context of its own, the listener,
// the registered services, and the clean shutdown on SIGTERM/SIGINT (or `stop`).

#include "AsioForward.h"
#include "ServerOptions.h"

#include <memory>

namespace rummy::server {

class HttpService;
class WebSocketEndpoint;

class ServerRuntime {
 public:
  // Throws std::invalid_argument for an allowed origin that is not one.
  explicit ServerRuntime(const ServerOptions& options);
  ~ServerRuntime();
  ServerRuntime(const ServerRuntime&) = delete;
  ServerRuntime& operator=(const ServerRuntime&) = delete;

  // The first network thread's io_context: it also runs the listener, the signals and the services' own
  // work (the shared lobby's Redis link).
  boost::asio::io_context& context();
  unsigned threadCount() const;

  // Register before `open`; the objects must outlive `run`.
  void setRoomsEndpoint(WebSocketEndpoint& endpoint);
  void addService(HttpService& service);

  // Binds the listen address; returns the port (useful with port 0). Throws boost::system::system_error.
  unsigned short open(const TcpEndpoint& endpoint);
  // Serves on `threadCount()` threads (the caller's included) until the shutdown has finished.
  void run(bool handleSignals);
  // Starts the clean shutdown; callable from any thread, more than once.
  void stop();

 private:
  // The io_context, the listener and the sessions, kept out of this header with their Asio and Beast.
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace rummy::server
