/*
 * Runs the network loop from opening the port to a clean stop. The constructor fills the shared
 * routes from the options, open binds the port, and run blocks while its threads serve. A signal
 * or a call to stop posts beginShutdown to the loop, which stops the listener and closes rooms,
 * services and HTTP sessions. A short timer then polls the session counts until they reach zero,
 * which lets run return.
 */
#include "ServerRuntime.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace rummy::server {

namespace {

unsigned chooseThreads(unsigned requested) {
  if (requested > 0) return requested;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// The listener is handed the context, the routes and the session set, so the class declares those
// members before it.
ServerRuntime::ServerRuntime(const ServerOptions& options)
    : mContext(static_cast<int>(chooseThreads(options.threads))),
      mThreads(chooseThreads(options.threads)),
      mGraceSeconds(options.shutdownGraceSeconds),
      mListener(mContext, mRoutes, mHttpSessions),
      mSignals(mContext),
      mShutdownTimer(mContext) {
  mRoutes.maxRequestBytes = options.maxRequestBytes;
  mRoutes.headerTimeoutSeconds = options.headerTimeoutSeconds;
  mRoutes.requestTimeoutSeconds = options.requestTimeoutSeconds;
  mRoutes.quota.setLimits(options.maxHttpConnections, options.maxHttpConnectionsPerAddress);
  mRoutes.origins = OriginPolicy(options.allowedOrigins, options.publicUrl);
}

unsigned short ServerRuntime::open(const boost::asio::ip::tcp::endpoint& endpoint) {
  return mListener.open(endpoint);
}

void ServerRuntime::run(bool handleSignals) {
  if (handleSignals) {
    mSignals.add(SIGTERM);
    mSignals.add(SIGINT);
    mSignals.async_wait([this](boost::system::error_code ec, int signalNumber) {
      if (ec) return;
      std::fprintf(stderr, "info: signal %d, closing sessions\n", signalNumber);
      stop();
    });
  }
  std::vector<std::thread> workers;
  // Counting starts at 1 because the calling thread runs the loop too: 4 threads means 3 workers.
  for (unsigned i = 1; i < mThreads; ++i) workers.emplace_back([this] { mContext.run(); });
  mContext.run();
  for (auto& worker : workers) worker.join();
}

void ServerRuntime::stop() {
  // The exchange lets just the first call through, so a signal that follows a stop does not begin
  // a second shutdown.
  if (mStopping.exchange(true)) return;
  boost::asio::post(mContext, [this] { beginShutdown(); });
}

void ServerRuntime::beginShutdown() {
  boost::system::error_code ignored;
  // A signal wait still pending would count as work and keep run from returning; cancelled, its
  // handler gets an error and does nothing.
  mSignals.cancel(ignored);
  mListener.stop();
  if (mRoutes.rooms != nullptr) mRoutes.rooms->shutdown();
  for (HttpService* service : mRoutes.services) service->shutdown();
  for (const auto& session : mHttpSessions.snapshot()) session->close();
  mForceAt = std::chrono::steady_clock::now() + std::chrono::seconds(mGraceSeconds);
  awaitSessionsClosed();
}

// Polls until every session has gone; the run loop then runs out of work and `run` returns. Sessions that
// did not finish their close handshake in the grace time are dropped.
void ServerRuntime::awaitSessionsClosed() {
  const std::size_t open =
      mHttpSessions.size() + (mRoutes.rooms != nullptr ? mRoutes.rooms->sessionCount() : 0);
  if (open == 0) return;
  // mForced limits the drop to one pass; polling goes on afterwards until the counts fall to zero.
  if (!mForced && std::chrono::steady_clock::now() >= mForceAt) {
    mForced = true;
    std::fprintf(stderr, "warning: %zu sessions did not close in time; dropping them\n", open);
    if (mRoutes.rooms != nullptr) mRoutes.rooms->forceClose();
    for (const auto& session : mHttpSessions.snapshot()) session->close();
  }
  mShutdownTimer.expires_after(std::chrono::milliseconds(20));
  // One wait is pending at a time, so mForceAt and mForced need no lock although several threads
  // run the loop.
  mShutdownTimer.async_wait([this](boost::system::error_code ec) {
    if (!ec) awaitSessionsClosed();
  });
}

}  // namespace rummy::server
