#include "Listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <cstdio>

namespace rummy::server {

Listener::Listener(boost::asio::io_context& context, HttpRoutes& routes, SessionSet<HttpSession>& sessions)
    : mContext(context),
      mAcceptor(boost::asio::make_strand(context)),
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
  if (!mAcceptor.is_open()) return;
  mAcceptor.async_accept(boost::asio::make_strand(mContext), [this](boost::system::error_code ec,
                                                                    boost::asio::ip::tcp::socket socket) {
    if (ec == boost::asio::error::operation_aborted || !mAcceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: keep serving the sessions we have.
      std::fprintf(stderr, "warning: accept failed: %s\n", ec.message().c_str());
      mRetryTimer.expires_after(std::chrono::milliseconds(100));
      mRetryTimer.async_wait([this](boost::system::error_code waitError) {
        if (!waitError) acceptNext();
      });
      return;
    }
    {
      boost::system::error_code ignored;
      socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
      auto session = std::make_shared<HttpSession>(std::move(socket), mRoutes, mSessions);
      mSessions.add(session);
      session->start();
    }
    acceptNext();
  });
}

}  // namespace rummy::server
