#pragma once
// One HTTP connection: reads requests one after the other, answers /healthz and /metrics itself, hands
// "/rooms" upgrades to the WebSocket endpoint and everything else to the first service that handles it.

#include "BeastHttpMessage.h"
#include "HttpRoutes.h"
#include "SessionSet.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <memory>
#include <optional>
#include <string>

namespace rummy::server {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `remoteAddress` holds a slot of `routes.quota`, which the session gives back when it ends or upgrades.
  HttpSession(boost::asio::ip::tcp::socket socket, std::string remoteAddress, HttpRoutes& routes,
              SessionSet<HttpSession>& registry);
  ~HttpSession();

  void start();
  // Ends the connection from any thread (server shutdown).
  void close();

 private:
  void readRequest();
  void onHeader(boost::beast::error_code ec);
  void onRead(boost::beast::error_code ec);
  bool readFailed(boost::beast::error_code ec);
  void upgrade(BeastRequest request);
  void releaseSlot();
  void dispatch(BeastRequest request);
  HttpResponse ownAnswer(HttpStatus status, std::string body, const char* contentType) const;
  HttpResponse ownError(HttpStatus status, const std::string& message) const;
  void reply(HttpResponse response);
  void onWritten(bool keepAlive, boost::beast::error_code ec);

  boost::beast::tcp_stream mStream;
  boost::beast::flat_buffer mBuffer;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> mParser;
  // The answer being written: its head, in a buffer kept from one answer to the next, and its body, the
  // session's own copy or one shared with others.
  std::string mHead;
  std::string mOwnedBody;
  std::shared_ptr<const std::string> mSharedBody;
  HttpRoutes& mRoutes;
  SessionSet<HttpSession>& mRegistry;
  std::string mRemoteAddress;
  bool mHoldsSlot = true;
  unsigned mRequestVersion = 11;
  bool mRequestKeepAlive = true;
  bool mRequestIsHead = false;
};

}  // namespace rummy::server
