#pragma once
// Accepts TCP connections on the server's one port and starts an HTTP session for each.

#include "HttpRoutes.h"
#include "HttpSession.h"
#include "SessionSet.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace rummy::server {

class Listener {
 public:
  Listener(boost::asio::io_context& context, HttpRoutes& routes, SessionSet<HttpSession>& sessions);

  // Binds and starts accepting; throws boost::system::system_error when the address cannot be used.
  unsigned short open(const boost::asio::ip::tcp::endpoint& endpoint);
  // Stops accepting (any thread).
  void stop();

 private:
  void acceptNext();

  boost::asio::io_context& mContext;
  boost::asio::ip::tcp::acceptor mAcceptor;
  boost::asio::steady_timer mRetryTimer;  // pause after a failed accept (e.g. out of descriptors)
  HttpRoutes& mRoutes;
  SessionSet<HttpSession>& mSessions;
};

}  // namespace rummy::server
