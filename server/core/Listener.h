#pragma once
// Accepts TCP connections on the server's one port and starts an HTTP session for each, within the
// connection quota. Each connection is handed once to one of the network threads' io_contexts, in turn,
// and lives there until it ends.

#include "HttpRoutes.h"
#include "HttpSession.h"
#include "SessionSet.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace rummy::server {

class Listener {
 public:
  // Accepts on `context`; the connections go to `connectionContexts` in turn.
  Listener(boost::asio::io_context& context, std::vector<boost::asio::io_context*> connectionContexts,
           HttpRoutes& routes, SessionSet<HttpSession>& sessions);

  // Binds and starts accepting; throws boost::system::system_error when the address cannot be used.
  unsigned short open(const boost::asio::ip::tcp::endpoint& endpoint);
  // Stops accepting (any thread).
  void stop();

 private:
  void acceptNext();
  // Starts a session, or refuses the connection when the quota has no slot for its address.
  void backOff(const boost::system::error_code& ec);
  void admit(boost::asio::ip::tcp::socket socket);
  static void refuse(boost::asio::ip::tcp::socket& socket, const std::string& reason);

  const std::vector<boost::asio::io_context*> mConnectionContexts;
  std::size_t mNextContext = 0;  // on the acceptor's thread only
  boost::asio::ip::tcp::acceptor mAcceptor;
  boost::asio::steady_timer mRetryTimer;  // pause after a failed accept (e.g. out of descriptors)
  std::uint64_t mFailedAccepts = 0;       // in a row; on the acceptor's thread only
  HttpRoutes& mRoutes;
  SessionSet<HttpSession>& mSessions;
};

}  // namespace rummy::server
