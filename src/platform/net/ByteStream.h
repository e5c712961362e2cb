#pragma once
// The bytes of one connection, plain TCP or TLS, behind one small interface. Beast's HTTP and WebSocket
// operations, whose templates cost the most to build, are then built once on `AsyncByteStream` instead of
// once per kind of connection, and each kind builds only its own few operations (PlainByteStream.cpp,
// TlsByteStream.cpp). Native builds only; included by the files that talk Beast (HttpExchange,
// BeastRoomTransport), never by the game's headers.

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace rummy::platform {

class ByteStream {
 public:
  enum class Stage { Connect, Tls };
  using Connected = std::function<void(Stage failedAt, boost::system::error_code)>;
  using Transferred = std::function<void(boost::system::error_code, std::size_t)>;

  virtual ~ByteStream() = default;

  // Connects to the first of `endpoints` that answers and, over TLS, shakes hands.
  virtual void connect(std::vector<boost::asio::ip::tcp::endpoint> endpoints, Connected done) = 0;
  virtual void readSome(boost::asio::mutable_buffer buffer, Transferred done) = 0;
  virtual void writeSome(std::vector<boost::asio::const_buffer> buffers, Transferred done) = 0;
  // How a WebSocket ends the connection underneath: TLS says goodbye first, then TCP shuts down.
  virtual void teardown(boost::beast::role_type role,
                        std::function<void(boost::system::error_code)> done) = 0;
  // Drops the connection at once; what is pending ends with an error.
  virtual void close() = 0;
};

std::unique_ptr<ByteStream> makePlainByteStream(boost::asio::io_context& io);
// The peer's certificate must be trusted by `tls` and name `host` (a name, told to the server by SNI, or
// an IP address).
std::unique_ptr<ByteStream> makeTlsByteStream(boost::asio::io_context& io,
                                              std::shared_ptr<boost::asio::ssl::context> tls,
                                              std::string host);

// A ByteStream as the stream that Beast's operations run on.
class AsyncByteStream {
 public:
  using executor_type = boost::asio::io_context::executor_type;

  AsyncByteStream(executor_type executor, std::unique_ptr<ByteStream> bytes)
      : mExecutor(executor), mBytes(std::move(bytes)) {}

  executor_type get_executor() noexcept { return mExecutor; }
  ByteStream& bytes() { return *mBytes; }

  // Reading some bytes may fill the first piece only.
  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    boost::asio::mutable_buffer piece;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      piece = *it;
      if (piece.size() != 0) break;
    }
    mBytes->readSome(piece, held<ByteStream::Transferred>(std::forward<Handler>(handler)));
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    std::vector<boost::asio::const_buffer> pieces(boost::asio::buffer_sequence_begin(buffers),
                                                  boost::asio::buffer_sequence_end(buffers));
    mBytes->writeSome(std::move(pieces), held<ByteStream::Transferred>(std::forward<Handler>(handler)));
  }

 private:
  // std::function copies what it holds; Beast's operations only move.
  template <class Function, class Handler>
  static Function held(Handler&& handler) {
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    return [shared](auto... results) { (*shared)(results...); };
  }

  // What Beast's WebSocket calls to end the connection: after a close, and on its handshake time-out.
  template <class Handler>
  friend void async_teardown(boost::beast::role_type role, AsyncByteStream& stream, Handler&& handler) {
    stream.mBytes->teardown(
        role, held<std::function<void(boost::system::error_code)>>(std::forward<Handler>(handler)));
  }
  friend void beast_close_socket(AsyncByteStream& stream) { stream.mBytes->close(); }

  executor_type mExecutor;
  std::unique_ptr<ByteStream> mBytes;
};

}  // namespace rummy::platform
