#pragma once
// The bytes under the room client's WebSocket, plain TCP (ws://) or TLS (wss://), behind one small
// interface: Beast's WebSocket, whose templates cost the most to build, is built once on it
// (BeastRoomTransport.cpp), and each kind of connection builds only its own few operations
// (PlainRoomSocket.cpp, TlsRoomSocket.cpp). Only those three files include this one.

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rooms/RoomTransport.h"

namespace rummy::platform {

class RoomSocket {
 public:
  using Transferred = std::function<void(boost::system::error_code, std::size_t)>;

  virtual ~RoomSocket() = default;

  // Connects to the first endpoint that answers and, over TLS, shakes hands; a failure says in which
  // stage it happened.
  virtual void connect(const boost::asio::ip::tcp::resolver::results_type& endpoints,
                       std::function<void(TransportEnd::Stage, boost::system::error_code)> done) = 0;
  virtual void readSome(boost::asio::mutable_buffer buffer, Transferred done) = 0;
  virtual void writeSome(std::vector<boost::asio::const_buffer> buffers, Transferred done) = 0;
  // The WebSocket's end of the connection underneath: TLS says goodbye first, then TCP shuts down.
  virtual void teardown(boost::beast::role_type role,
                        std::function<void(boost::system::error_code)> done) = 0;
  // Drops the connection at once; what is pending ends with an error.
  virtual void close() = 0;
};

std::unique_ptr<RoomSocket> makePlainRoomSocket(boost::asio::io_context& context);
// Checked against the system's certificate store and `host`, which the handshake also names (SNI).
std::unique_ptr<RoomSocket> makeTlsRoomSocket(boost::asio::io_context& context, const std::string& host);

// A RoomSocket as the stream that Beast's WebSocket sits on.
class RoomSocketStream {
 public:
  using executor_type = boost::asio::io_context::executor_type;

  RoomSocketStream(executor_type executor, std::unique_ptr<RoomSocket> socket)
      : mExecutor(executor), mSocket(std::move(socket)) {}

  executor_type get_executor() noexcept { return mExecutor; }
  RoomSocket& socket() { return *mSocket; }

  // Reading some bytes may fill the first piece only.
  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    boost::asio::mutable_buffer piece;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      piece = *it;
      if (piece.size() != 0) break;
    }
    mSocket->readSome(piece, held(std::forward<Handler>(handler)));
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    std::vector<boost::asio::const_buffer> pieces(boost::asio::buffer_sequence_begin(buffers),
                                                  boost::asio::buffer_sequence_end(buffers));
    mSocket->writeSome(std::move(pieces), held(std::forward<Handler>(handler)));
  }

 private:
  // std::function copies what it holds; Beast's operations only move.
  template <class Handler>
  static RoomSocket::Transferred held(Handler&& handler) {
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    return [shared](boost::system::error_code error, std::size_t bytes) { (*shared)(error, bytes); };
  }

  // What Beast's WebSocket calls to end the connection: after a close, and on its handshake time-out.
  template <class Handler>
  friend void async_teardown(boost::beast::role_type role, RoomSocketStream& stream, Handler&& handler) {
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    stream.mSocket->teardown(role, [shared](boost::system::error_code error) { (*shared)(error); });
  }
  friend void beast_close_socket(RoomSocketStream& stream) { stream.mSocket->close(); }

  executor_type mExecutor;
  std::unique_ptr<RoomSocket> mSocket;
};

}  // namespace rummy::platform
