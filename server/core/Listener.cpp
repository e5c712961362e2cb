/*
 * Runs an accept loop on one io_context and spreads the accepted sockets over the connection
 * contexts, round robin. `open` binds at once but only posts the first `acceptNext`, so nothing is
 * accepted until that context runs. After a success the loop admits the socket and arms itself
 * again; after a failure `backOff` does so through the retry timer. `admit` takes a quota slot and
 * starts a session, or lets `refuse` answer and close.
 */
#include "Listener.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rummy::server {

Listener::Listener(boost::asio::io_context& context, std::vector<boost::asio::io_context*> connectionContexts,
                   HttpRoutes& routes, SessionSet<HttpSession>& sessions)
    : mConnectionContexts(std::move(connectionContexts)),
      mAcceptor(context),
      mRetryTimer(mAcceptor.get_executor()),
      mRoutes(routes),
      mSessions(sessions) {}

unsigned short Listener::open(const boost::asio::ip::tcp::endpoint& endpoint) {
  mAcceptor.open(endpoint.protocol());
  mAcceptor.set_option(boost::asio::socket_base::reuse_address(true));
  mAcceptor.bind(endpoint);
  mAcceptor.listen(boost::asio::socket_base::max_listen_connections);
  const unsigned short port = mAcceptor.local_endpoint().port();
  boost::asio::post(mAcceptor.get_executor(), [this] { acceptNext(); });
  return port;
}

void Listener::stop() {
  boost::asio::post(mAcceptor.get_executor(), [this] {
    boost::system::error_code ignored;
    mAcceptor.close(ignored);
    mRetryTimer.cancel();
  });
}

void Listener::acceptNext() {
  // The retry timer may have expired just before `stop` closed the acceptor, so its handler can
  // still arrive here.
  if (!mAcceptor.is_open()) return;
  boost::asio::io_context& home = *mConnectionContexts[mNextContext];
  mNextContext = (mNextContext + 1) % mConnectionContexts.size();
  // The socket is created on `home`, but this handler runs on the acceptor's executor, which is
  // why the counters need no lock.
  mAcceptor.async_accept(home, [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
    // An accept that completed before the close may be delivered after it without an error; the
    // open check drops that socket.
    if (ec == boost::asio::error::operation_aborted || !mAcceptor.is_open()) return;
    if (ec) {
      backOff(ec);
      return;
    }
    if (mFailedAccepts > 0) {
      std::fprintf(stderr, "info: accepting again after %llu failed accepts\n",
                   static_cast<unsigned long long>(mFailedAccepts));
      mFailedAccepts = 0;
    }
    admit(std::move(socket));
    acceptNext();
  });
}

// Out of descriptors and the like: the waiting connection stays queued and would fail again at once, so
// the listener waits, longer at each failure in a row, and keeps serving the sessions it has.
void Listener::backOff(const boost::system::error_code& ec) {
  if (mFailedAccepts++ == 0) std::fprintf(stderr, "warning: accept failed: %s\n", ec.message().c_str());
  // The wait doubles up to a ceiling: the first failure gives step 0 and 50 ms, the third step 2
  // and 200 ms, the fifth and later step 4 and 800 ms.
  const auto steps = std::min<std::uint64_t>(mFailedAccepts - 1, 4);
  mRetryTimer.expires_after(std::chrono::milliseconds(50) * (1 << steps));
  mRetryTimer.async_wait([this](boost::system::error_code waitError) {
    if (!waitError) acceptNext();
  });
}

void Listener::admit(boost::asio::ip::tcp::socket socket) {
  boost::system::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;  // already gone
  std::string address = peer.address().to_string();
  const auto outcome = mRoutes.quota.take(address);
  if (outcome != ConnectionQuota::Outcome::Taken) {
    refuse(socket, outcome == ConnectionQuota::Outcome::ServerFull ? "server busy" : "too many connections");
    return;
  }
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
  auto session = std::make_shared<HttpSession>(std::move(socket), std::move(address), mRoutes, mSessions);
  // The set keeps a weak pointer, so being listed does not keep a session alive.
  mSessions.add(session);
  session->start();
}

// One short answer written without waiting: a fresh connection's send buffer always has room for it, and
// a refused client must not hold anything of the server while it reads.
void Listener::refuse(boost::asio::ip::tcp::socket& socket, const std::string& reason) {
  const std::string body = "{\"error\":\"" + reason + "\"}\n";
  const std::string answer =
      "HTTP/1.1 503 Service Unavailable\r\nServer: rummy-server\r\nRetry-After: 5\r\n"
      "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  boost::system::error_code ignored;
  // Without this, a full send buffer would block the network thread in `write_some`.
  socket.non_blocking(true, ignored);
  socket.write_some(boost::asio::buffer(answer), ignored);
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

}  // namespace rummy::server
