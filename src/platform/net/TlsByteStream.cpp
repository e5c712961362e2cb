/*
 * Carries bytes over TLS on a TCP socket behind the `ByteStream` interface. Connecting sets the
 * expected host, opens the TCP connection and then runs the client handshake, and the stage passed
 * to the handler tells which part ended the attempt. Reads and writes go through the TLS layer,
 * whereas closing acts on the socket below it.
 */
#include "platform/net/ByteStream.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

class TlsByteStream final : public ByteStream {
 public:
  // Members are initialised in declaration order, so the stream is built from `*mTls`; the `tls`
  // parameter has been moved from by then. The context must not be null.
  TlsByteStream(asio::io_context& io, std::shared_ptr<asio::ssl::context> tls, std::string host)
      : mHost(std::move(host)), mTls(std::move(tls)), mStream(io, *mTls) {}

  void connect(std::vector<tcp::endpoint> endpoints, Connected done) override {
    // Has to precede the handshake, which sends the name and checks the certificate against it. On
    // refusal `done` runs before `connect` returns.
    if (!expectHost()) {
      return done(Stage::Tls, boost::system::error_code(static_cast<int>(::ERR_get_error()),
                                                        asio::error::get_ssl_category()));
    }
    asio::async_connect(
        beast::get_lowest_layer(mStream), endpoints,
        [this, done = std::move(done)](boost::system::error_code error, const tcp::endpoint&) {
          if (error) return done(Stage::Connect, error);
          boost::system::error_code ignored;
          beast::get_lowest_layer(mStream).set_option(tcp::no_delay(true), ignored);
          mStream.async_handshake(asio::ssl::stream_base::client,
                                  [done](boost::system::error_code error) { done(Stage::Tls, error); });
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
    // Unqualified, so that argument-dependent lookup can also find an overload declared beside the
    // stream's own type.
    async_teardown(role, mStream, std::move(done));
  }

  void close() override {
    boost::system::error_code ignored;
    // Drops the TCP connection without a TLS shutdown; operations still pending complete with an
    // error.
    beast::get_lowest_layer(mStream).close(ignored);
  }

 private:
  // The certificate must name the host we asked for; SNI tells a shared server which one that is.
  bool expectHost() {
    SSL* ssl = mStream.native_handle();
    boost::system::error_code notAnAddress;
    asio::ip::make_address(mHost, notAnAddress);
    // A literal such as `::1` parses as an address and is matched against the certificate's IP
    // entries, with no SNI, which carries names only. `localhost` does not parse, so it takes the
    // name path below.
    if (!notAnAddress) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), mHost.c_str()) == 1;
    return SSL_set_tlsext_host_name(ssl, mHost.c_str()) == 1 && SSL_set1_host(ssl, mHost.c_str()) == 1;
  }

  std::string mHost;
  std::shared_ptr<asio::ssl::context> mTls;  // before the stream, which refers to it
  beast::ssl_stream<tcp::socket> mStream;
};

}  // namespace

std::unique_ptr<ByteStream> makeTlsByteStream(asio::io_context& io, std::shared_ptr<asio::ssl::context> tls,
                                              std::string host) {
  return std::make_unique<TlsByteStream>(io, std::move(tls), std::move(host));
}

}  // namespace rummy::platform
