#pragma once
// rummy-server's process frame: the io_context and its threads, the listener, the registered services,
// and the clean shutdown on SIGTERM/SIGINT (or `stop`).

#include "HttpRoutes.h"
#include "HttpSession.h"
#include "Listener.h"
#include "ServerOptions.h"
#include "SessionSet.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>

namespace rummy::server {

class ServerRuntime {
 public:
  // Throws std::invalid_argument for an allowed origin that is not one.
  explicit ServerRuntime(const ServerOptions& options);
  ServerRuntime(const ServerRuntime&) = delete;
  ServerRuntime& operator=(const ServerRuntime&) = delete;

  boost::asio::io_context& context() { return mContext; }
  unsigned threadCount() const { return mThreads; }

  // Register before `open`; the objects must outlive `run`.
  void setRoomsEndpoint(WebSocketEndpoint& endpoint) { mRoutes.rooms = &endpoint; }
  void addService(HttpService& service) { mRoutes.services.push_back(&service); }

  // Binds the listen address; returns the port (useful with port 0). Throws boost::system::system_error.
  unsigned short open(const boost::asio::ip::tcp::endpoint& endpoint);
  // Serves on `threadCount()` threads (the caller's included) until the shutdown has finished.
  void run(bool handleSignals);
  // Starts the clean shutdown; callable from any thread, more than once.
  void stop();

 private:
  void beginShutdown();
  void awaitSessionsClosed();

  boost::asio::io_context mContext;
  unsigned mThreads;
  unsigned mGraceSeconds;
  HttpRoutes mRoutes;
  SessionSet<HttpSession> mHttpSessions;
  Listener mListener;
  boost::asio::signal_set mSignals;
  boost::asio::steady_timer mShutdownTimer;
  std::chrono::steady_clock::time_point mForceAt;
  bool mForced = false;
  std::atomic<bool> mStopping{false};
};

}  // namespace rummy::server
