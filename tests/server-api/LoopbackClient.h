#pragma once
// A blocking HTTP/1.1 client on one kept-alive loopback connection, for tests that talk to a real
// rummy-server. Every call is bounded by socket time-outs; a broken connection is reopened on the next call.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <optional>
#include <string>

namespace rummy::api::testing {

class LoopbackClient {
 public:
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  explicit LoopbackClient(unsigned short port) : mPort(port) {}

  // Nothing when the connection failed or timed out (a killed server, say).
  std::optional<Response> send(boost::beast::http::verb method, const std::string& target,
                               const std::string& body = {}, const std::string& extraHeader = {}) {
    namespace http = boost::beast::http;
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(mPort));
    if (method == http::verb::post)
      request.set(http::field::content_type, "application/x-www-form-urlencoded");
    if (!extraHeader.empty()) {
      auto colon = extraHeader.find(':');
      request.set(extraHeader.substr(0, colon), extraHeader.substr(colon + 2));
    }
    request.body() = body;
    request.prepare_payload();
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (!mStream) connect();
        http::write(*mStream, request);
        Response response;
        http::response_parser<http::string_body> parser;
        parser.body_limit(1 << 20);
        // An answer to HEAD has a length and no body.
        parser.skip(method == http::verb::head);
        http::read(*mStream, mBuffer, parser);
        response = parser.release();
        if (!response.keep_alive()) mStream.reset();
        return response;
      } catch (const std::exception&) {
        mStream.reset();
        mBuffer.clear();
        if (attempt == 1 || method == boost::beast::http::verb::post) return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<Response> get(const std::string& target) {
    return send(boost::beast::http::verb::get, target);
  }
  std::optional<Response> post(const std::string& target, const std::string& form) {
    return send(boost::beast::http::verb::post, target, form);
  }

  // Writes raw bytes on a fresh connection and returns whatever comes back until the server closes.
  std::string raw(const std::string& bytes) {
    boost::beast::tcp_stream stream(mIo);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), mPort));
    bound(stream);
    boost::asio::write(stream, boost::asio::buffer(bytes));
    std::string out;
    char chunk[4096];
    boost::system::error_code error;
    for (;;) {
      auto n = stream.read_some(boost::asio::buffer(chunk), error);
      out.append(chunk, n);
      if (error) break;
    }
    return out;
  }

 private:
  void connect() {
    mStream.emplace(mIo);
    mStream->connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), mPort));
    bound(*mStream);
    mBuffer.clear();
  }

  // Beast's expiry bounds only asynchronous calls; the socket's own time-outs bound these blocking ones.
  static void bound(boost::beast::tcp_stream& stream) {
    timeval limit{10, 0};
    int fd = stream.socket().native_handle();
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }

  unsigned short mPort;
  boost::asio::io_context mIo;
  std::optional<boost::beast::tcp_stream> mStream;
  boost::beast::flat_buffer mBuffer;
};

}  // namespace rummy::api::testing
