#include "EchoService.h"

#include "BeastHttpMessage.h"
#include "TcpSocket.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

namespace rummy::bench {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

void EchoService::accept(server::TcpSocket socket, server::HttpRequest upgrade, std::string) {
  auto session = std::make_shared<EchoSession>(std::move(socket.socket), *this);
  mSessions.add(session);
  session->start(std::move(upgrade));
}

void EchoService::shutdown() {
  // Walks a snapshot, as sessions may leave the set meanwhile.
  for (const auto& session : mSessions.snapshot()) session->close();
}

void EchoService::forceClose() {
  for (const auto& session : mSessions.snapshot()) session->drop();
}

EchoSession::EchoSession(boost::asio::ip::tcp::socket socket, EchoService& service)
    : mSocket(std::move(socket)), mService(service) {
  // Each message goes out as a single frame.
  mSocket.auto_fragment(false);
  mSocket.binary(true);
}

EchoSession::~EchoSession() {
  mService.sessions().remove(this);
}

void EchoSession::start(server::HttpRequest upgrade) {
  boost::asio::dispatch(mSocket.get_executor(),
                        [self = shared_from_this(), upgrade = std::move(upgrade)]() mutable {
                          auto request = std::make_shared<server::BeastRequest>(server::toBeast(upgrade));
                          self->mSocket.async_accept(*request, [self, request](beast::error_code ec) {
                            if (!ec) self->readNext();
                          });
                        });
}

void EchoSession::readNext() {
  mSocket.async_read(mBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;
    // Text is answered as text, binary as binary.
    self->mSocket.binary(self->mSocket.got_binary());
    self->mSocket.async_write(self->mBuffer.data(), [self](beast::error_code writeError, std::size_t) {
      if (writeError) return;
      // Only now, as the write was sending from this very buffer.
      self->mBuffer.consume(self->mBuffer.size());
      self->readNext();
    });
  });
}

void EchoSession::close() {
  // Posted, so that it runs on the stream's executor like the reads and writes.
  boost::asio::post(mSocket.get_executor(), [self = shared_from_this()] {
    self->mSocket.async_close(websocket::close_code::going_away, [self](beast::error_code) {});
  });
}

void EchoSession::drop() {
  // Closes TCP without a closing handshake; the pending read then fails and ends the session.
  boost::asio::post(mSocket.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    beast::get_lowest_layer(self->mSocket).close(ignored);
  });
}

}  // namespace rummy::bench
