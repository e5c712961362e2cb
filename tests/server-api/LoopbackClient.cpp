/*
 * Sends blocking requests over one loopback connection, opened when send() first needs it and
 * reused while the server keeps it alive. send() builds the request once and tries it at most
 * twice; a failure drops the stream and its buffer, so the next try connects anew. Answers are
 * converted from Beast's types before they leave. raw() uses a stream of its own and leaves the
 * kept one alone. Nothing here is locked, so concurrent threads each need their own client, as the
 * writers in ApiCalls.h have.
 */
#include "LoopbackClient.h"

// GCC 12 with the sanitizers sees Beast's response parser's optional length as maybe uninitialized; it is
// set before use (a false positive in inlined Boost code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include "BeastHttpMessage.h"

namespace rummy::api::testing {

namespace http = boost::beast::http;

namespace {

// Beast's expiry bounds only asynchronous calls; the socket's own time-outs bound these blocking ones.
void bound(boost::beast::tcp_stream& stream) {
  timeval limit{10, 0};
  int fd = stream.socket().native_handle();
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

boost::asio::ip::tcp::endpoint loopback(unsigned short port) {
  return {boost::asio::ip::make_address("127.0.0.1"), port};
}

// Taken by value so that the body can be moved out instead of copied.
LoopbackClient::Response plainOf(http::response<http::string_body> response) {
  LoopbackClient::Response out;
  out.status = static_cast<server::HttpStatus>(response.result_int());
  out.keepAlive = response.keep_alive();
  // Beast's names and values are views without a terminating zero, so each length is passed along.
  for (const auto& field : response)
    out.headers.add({field.name_string().data(), field.name_string().size()},
                    {field.value().data(), field.value().size()});
  out.body = std::move(response.body());
  return out;
}

}  // namespace

// An empty stream means not connected. The buffer may hold bytes read past the end of an answer,
// which belong to that connection alone. The stream comes after io so that it is destroyed first.
struct LoopbackClient::Connection {
  boost::asio::io_context io;
  std::optional<boost::beast::tcp_stream> stream;
  boost::beast::flat_buffer buffer;
};

LoopbackClient::LoopbackClient(unsigned short port)
    : mPort(port), mConnection(std::make_unique<Connection>()) {}

// Defined here because the header only declares Connection, and unique_ptr needs the complete type
// to delete it.
LoopbackClient::~LoopbackClient() = default;

std::optional<LoopbackClient::Response> LoopbackClient::send(server::HttpMethod method,
                                                             const std::string& target,
                                                             const std::string& body,
                                                             const std::string& extraHeader) {
  http::request<http::string_body> request{server::beastVerb(method), target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(mPort));
  if (method == server::HttpMethod::Post)
    request.set(http::field::content_type, "application/x-www-form-urlencoded");
  if (!extraHeader.empty()) {
    // Expects a colon and one space: in "Accept: x" the colon is at 6 and the value starts at 8.
    auto colon = extraHeader.find(':');
    request.set(extraHeader.substr(0, colon), extraHeader.substr(colon + 2));
  }
  request.body() = body;
  // Sets Content-Length from the body, so it has to follow the assignment above.
  request.prepare_payload();
  Connection& connection = *mConnection;
  // The server may have closed an idle connection since the last call, which shows only on use;
  // the second try then opens a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!connection.stream) {
        connection.stream.emplace(connection.io);
        connection.stream->connect(loopback(mPort));
        bound(*connection.stream);
        connection.buffer.clear();
      }
      http::write(*connection.stream, request);
      http::response_parser<http::string_body> parser;
      // 1 << 20 is 1 MiB; a larger body makes the read throw and counts as a failed try.
      parser.body_limit(1 << 20);
      // An answer to HEAD has a length and no body.
      parser.skip(method == server::HttpMethod::Head);
      http::read(*connection.stream, connection.buffer, parser);
      auto response = plainOf(parser.release());
      if (!response.keepAlive) connection.stream.reset();
      return response;
    } catch (const std::exception&) {
      connection.stream.reset();
      connection.buffer.clear();
      // A POST is not repeated: the server may have carried it out before the connection broke,
      // and sending it again could write twice. The caller gets nothing, and the next call
      // reconnects.
      if (attempt == 1 || method == server::HttpMethod::Post) return std::nullopt;
    }
  }
  return std::nullopt;
}

// Unlike send(), a failed connect or write throws here.
std::string LoopbackClient::raw(const std::string& bytes) {
  boost::beast::tcp_stream stream(mConnection->io);
  stream.connect(loopback(mPort));
  bound(stream);
  boost::asio::write(stream, boost::asio::buffer(bytes));
  std::string out;
  char chunk[4096];
  boost::system::error_code error;
  for (;;) {
    auto n = stream.read_some(boost::asio::buffer(chunk), error);
    // Appends before looking at the error, so bytes from the last read are kept. An answer of
    // 10000 bytes takes at least three reads.
    out.append(chunk, n);
    if (error) break;
  }
  return out;
}

}  // namespace rummy::api::testing
