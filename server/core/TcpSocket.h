#pragma once
// A connection's socket as the listener hands it over (an upgrade to WebSocket). The interfaces that pass
// it along only name it, so that their many includers need no Asio; the code that opens it includes this.

#include <boost/asio/ip/tcp.hpp>

namespace rummy::server {

struct TcpSocket {
  boost::asio::ip::tcp::socket socket;
};

}  // namespace rummy::server
