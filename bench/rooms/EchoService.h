#pragma once
// The ceiling for the room service's throughput: a plain WebSocket echo behind the same listener and the
// same Beast streams, with nothing in between.

#include "SessionSet.h"
#include "WebSocketEndpoint.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>

namespace rummy::bench {

class EchoSession;

class EchoService : public server::WebSocketEndpoint {
 public:
  void accept(server::TcpSocket socket, server::HttpRequest upgrade, std::string remoteAddress) override;
  void appendMetrics(std::string& out) const override { (void)out; }
  void shutdown() override;
  void forceClose() override;
  std::size_t sessionCount() const override { return mSessions.size(); }

  server::SessionSet<EchoSession>& sessions() { return mSessions; }

 private:
  server::SessionSet<EchoSession> mSessions;
};

class EchoSession : public std::enable_shared_from_this<EchoSession> {
 public:
  EchoSession(boost::asio::ip::tcp::socket socket, EchoService& service);
  ~EchoSession();
  void start(server::HttpRequest upgrade);
  void close();
  void drop();

 private:
  void readNext();

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> mSocket;
  boost::beast::flat_buffer mBuffer;
  EchoService& mService;
};

}  // namespace rummy::bench
