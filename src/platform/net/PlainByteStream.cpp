/*
 * Carries bytes over a bare TCP socket behind the `ByteStream` interface: connect first, then read
 * and write through that one socket, and end with a teardown or a close.
 */
#include "platform/net/ByteStream.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class PlainByteStream final : public ByteStream {
 public:
  explicit PlainByteStream(asio::io_context& io) : mSocket(io) {}

  void connect(std::vector<tcp::endpoint> endpoints, Connected done) override {
    // Tries the endpoints in turn until one accepts, so `error` is set only when none did. The
    // handler holds a bare `this`: the stream must outlive the pending connect.
    asio::async_connect(
        mSocket, endpoints,
        [this, done = std::move(done)](boost::system::error_code error, const tcp::endpoint&) {
          if (!error) {
            // Without the option small writes may be delayed, but the connection still works, so
            // this error is dropped.
            boost::system::error_code ignored;
            mSocket.set_option(tcp::no_delay(true), ignored);
          }
          done(Stage::Connect, error);
        });
  }

  void readSome(asio::mutable_buffer buffer, Transferred done) override {
    mSocket.async_read_some(buffer, std::move(done));
  }

  void writeSome(std::vector<asio::const_buffer> buffers, Transferred done) override {
    mSocket.async_write_some(buffers, std::move(done));
  }

  void teardown(boost::beast::role_type role, std::function<void(boost::system::error_code)> done) override {
    boost::beast::websocket::async_teardown(role, mSocket, std::move(done));
  }

  void close() override {
    boost::system::error_code ignored;
    mSocket.close(ignored);
  }

 private:
  tcp::socket mSocket;
};

}  // namespace

std::unique_ptr<ByteStream> makePlainByteStream(asio::io_context& io) {
  return std::make_unique<PlainByteStream>(io);
}

}  // namespace rummy::platform
