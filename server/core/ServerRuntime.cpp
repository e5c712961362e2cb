/*
 * Runs one io_context per network thread and takes the server from start to clean shutdown. The
 * first context carries the listener, the signals and the shutdown timer, so the shutdown steps
 * run on its thread. `run` blocks its caller until the contexts are out of work; `stop`, called
 * directly or by a signal, posts `beginShutdown`, which asks the sessions to close and then polls
 * through `awaitSessionsClosed`. When none is left, the work guards are released and the run loops
 * end.
 */
#include "ServerRuntime.h"

#include "HttpRoutes.h"
#include "HttpSession.h"
#include "Listener.h"
#include "SessionSet.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace rummy::server {

namespace {

// One network thread's event loop. Run by that thread alone, so it takes no lock for the work it posts to
// itself; the guard keeps it running while it has no connection, until the shutdown is over.
struct NetworkThread {
  boost::asio::io_context context{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> idle =
      boost::asio::make_work_guard(context);
};

// Held by pointer because an io_context can be neither copied nor moved, and other objects keep
// its address.
std::vector<std::unique_ptr<NetworkThread>> makeNetworkThreads(unsigned count) {
  std::vector<std::unique_ptr<NetworkThread>> threads;
  for (unsigned i = 0; i < count; ++i) threads.push_back(std::make_unique<NetworkThread>());
  return threads;
}

std::vector<boost::asio::io_context*> contextsOf(const std::vector<std::unique_ptr<NetworkThread>>& threads) {
  std::vector<boost::asio::io_context*> contexts;
  for (const auto& thread : threads) contexts.push_back(&thread->context);
  return contexts;
}

}  // namespace

struct ServerRuntime::State {
  explicit State(const ServerOptions& options);

  void beginShutdown();
  void awaitSessionsClosed();

  // Declared first, so destroyed last: the listener, the signals and the timer below live on these
  // contexts. The listener also keeps references to `routes` and `httpSessions` and must stay
  // after them.
  std::vector<std::unique_ptr<NetworkThread>> networkThreads;
  boost::asio::io_context& context;  // the first network thread's
  unsigned graceSeconds;
  HttpRoutes routes;
  SessionSet<HttpSession> httpSessions;
  Listener listener;
  boost::asio::signal_set signals;
  boost::asio::steady_timer shutdownTimer;
  std::chrono::steady_clock::time_point forceAt;
  bool forced = false;
  std::atomic<bool> stopping{false};
};

// `networkThreadsOf` gives at least 1, so `front` is valid. The listener already holds a reference
// to `routes`, so the limits set in the body reach it.
ServerRuntime::State::State(const ServerOptions& options)
    : networkThreads(makeNetworkThreads(networkThreadsOf(options))),
      context(networkThreads.front()->context),
      graceSeconds(options.shutdownGraceSeconds),
      listener(context, contextsOf(networkThreads), routes, httpSessions),
      signals(context),
      shutdownTimer(context) {
  routes.maxRequestBytes = options.maxRequestBytes;
  routes.headerTimeoutSeconds = options.headerTimeoutSeconds;
  routes.requestTimeoutSeconds = options.requestTimeoutSeconds;
  routes.quota.setLimits(options.maxHttpConnections, options.maxHttpConnectionsPerAddress);
  routes.origins = OriginPolicy(options.allowedOrigins, options.publicUrl);
}

ServerRuntime::ServerRuntime(const ServerOptions& options) : mState(std::make_unique<State>(options)) {}

ServerRuntime::~ServerRuntime() = default;

boost::asio::io_context& ServerRuntime::context() {
  return mState->context;
}

unsigned ServerRuntime::threadCount() const {
  return static_cast<unsigned>(mState->networkThreads.size());
}

void ServerRuntime::setRoomsEndpoint(WebSocketEndpoint& endpoint) {
  mState->routes.rooms = &endpoint;
}

void ServerRuntime::addService(HttpService& service) {
  mState->routes.services.push_back(&service);
}

unsigned short ServerRuntime::open(const TcpEndpoint& endpoint) {
  return mState->listener.open(endpoint);
}

void ServerRuntime::run(bool handleSignals) {
  State& state = *mState;
  if (handleSignals) {
    state.signals.add(SIGTERM);
    state.signals.add(SIGINT);
    state.signals.async_wait([this](boost::system::error_code ec, int signalNumber) {
      if (ec) return;
      std::fprintf(stderr, "info: signal %d, closing sessions\n", signalNumber);
      stop();
    });
  }
  std::vector<std::thread> workers;
  // The caller's thread runs the first context itself, so the workers start at index 1; with one
  // network thread none is started.
  for (std::size_t i = 1; i < state.networkThreads.size(); ++i)
    workers.emplace_back([thread = state.networkThreads[i].get()] { thread->context.run(); });
  state.context.run();
  for (auto& worker : workers) worker.join();
}

void ServerRuntime::stop() {
  // The exchange lets only the first call through; a second shutdown would move `forceAt` and arm
  // the timer again.
  if (mState->stopping.exchange(true)) return;
  boost::asio::post(mState->context, [state = mState.get()] { state->beginShutdown(); });
}

void ServerRuntime::State::beginShutdown() {
  boost::system::error_code ignored;
  // A signal wait still pending counts as work and would keep the first context running for good.
  signals.cancel(ignored);
  listener.stop();
  if (routes.rooms != nullptr) routes.rooms->shutdown();
  for (HttpService* service : routes.services) service->shutdown();
  for (const auto& session : httpSessions.snapshot()) session->close();
  forceAt = std::chrono::steady_clock::now() + std::chrono::seconds(graceSeconds);
  awaitSessionsClosed();
}

// Polls until every session has gone; the run loops then run out of work and `run` returns. Sessions that
// did not finish their close handshake in the grace time are dropped.
void ServerRuntime::State::awaitSessionsClosed() {
  const std::size_t open = httpSessions.size() + (routes.rooms != nullptr ? routes.rooms->sessionCount() : 0);
  if (open == 0) {
    // The guards of all threads have to go, or `run` would wait in `join` for a worker that never
    // ends.
    for (auto& thread : networkThreads) thread->idle.reset();
    return;
  }
  if (!forced && std::chrono::steady_clock::now() >= forceAt) {
    // Set once, so that the warning and the drop are not repeated at each poll; the polling itself
    // goes on until the count is 0.
    forced = true;
    std::fprintf(stderr, "warning: %zu sessions did not close in time; dropping them\n", open);
    if (routes.rooms != nullptr) routes.rooms->forceClose();
    // Also reaches sessions admitted after `beginShutdown` took its snapshot: the listener's close
    // was only posted there, behind handlers already queued.
    for (const auto& session : httpSessions.snapshot()) session->close();
  }
  shutdownTimer.expires_after(std::chrono::milliseconds(20));
  shutdownTimer.async_wait([this](boost::system::error_code ec) {
    if (!ec) awaitSessionsClosed();
  });
}

}  // namespace rummy::server
