/*
 * Carries the room connection's bytes over TLS on a TCP socket. A connect tries the resolved
 * endpoints, then runs the handshake with the server's certificate checked against the host name,
 * and answers `done` once: with the Connect stage if no endpoint accepted, otherwise with the Tls
 * stage, where an empty error means success. Reads and writes follow only after that and go
 * through the encrypted stream. The connect callback holds `this`, so the object must outlive a
 * pending connect.
 */
#include "platform/rooms/RoomSocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

class TlsRoomSocket final : public RoomSocket {
 public:
  TlsRoomSocket(asio::io_context& context, std::string host)
      : mHost(std::move(host)), mTls(asio::ssl::context::tls_client), mStream(context, prepared(mTls)) {}

  void connect(const tcp::resolver::results_type& endpoints,
               std::function<void(TransportEnd::Stage, boost::system::error_code)> done) override {
    asio::async_connect(
        beast::get_lowest_layer(mStream), endpoints,
        [this, done = std::move(done)](boost::system::error_code error, const tcp::endpoint&) mutable {
          if (error) return done(TransportEnd::Stage::Connect, error);
          boost::system::error_code ignored;
          beast::get_lowest_layer(mStream).set_option(tcp::no_delay(true), ignored);
          handshake(std::move(done));
        });
  }

  void readSome(asio::mutable_buffer buffer, Transferred done) override {
    mStream.async_read_some(buffer, std::move(done));
  }

  void writeSome(std::vector<asio::const_buffer> buffers, Transferred done) override {
    mStream.async_write_some(buffers, std::move(done));
  }

  void teardown(beast::role_type role, std::function<void(boost::system::error_code)> done) override {
    using beast::websocket::async_teardown;
    async_teardown(role, mStream, std::move(done));
  }

  void close() override {
    boost::system::error_code ignored;
    // Closes the TCP socket under the TLS layer, so no TLS closing message is sent; operations
    // still pending on it end with an error.
    beast::get_lowest_layer(mStream).close(ignored);
  }

 private:
  // Runs inside the initializer of `mStream`, because a stream copies the verify mode from its
  // context when it is created; setting it on the context afterwards would not reach this stream.
  static asio::ssl::context& prepared(asio::ssl::context& tls) {
    boost::system::error_code ignored;
    tls.set_default_verify_paths(ignored);
    tls.set_verify_mode(asio::ssl::verify_peer);
    return tls;
  }

  void handshake(std::function<void(TransportEnd::Stage, boost::system::error_code)> done) {
    // The name travels in the first handshake message, so it must be set before the handshake
    // starts.
    if (!SSL_set_tlsext_host_name(mStream.native_handle(), mHost.c_str()))
      return done(TransportEnd::Stage::Tls, boost::system::error_code(static_cast<int>(::ERR_get_error()),
                                                                      asio::error::get_ssl_category()));
    mStream.set_verify_callback(asio::ssl::host_name_verification(mHost));
    mStream.async_handshake(
        asio::ssl::stream_base::client,
        [done = std::move(done)](boost::system::error_code error) { done(TransportEnd::Stage::Tls, error); });
  }

  std::string mHost;
  asio::ssl::context mTls;  // before the stream, which refers to it
  beast::ssl_stream<tcp::socket> mStream;
};

}  // namespace

std::unique_ptr<RoomSocket> makeTlsRoomSocket(asio::io_context& context, const std::string& host) {
  return std::make_unique<TlsRoomSocket>(context, host);
}

}  // namespace rummy::platform
