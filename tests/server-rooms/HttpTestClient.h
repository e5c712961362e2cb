/*
 * Connects to a server on loopback, writes one HTTP/1.1 request and blocks until the whole
 * response is parsed. The socket closes on return, so no two calls share a connection.
 */
#pragma once
// One blocking HTTP request to the test server.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <string>

namespace rummy::test {

inline boost::beast::http::response<boost::beast::http::string_body> httpRequest(
    unsigned short port, boost::beast::http::verb method, const std::string& target,
    const std::string& body = {}) {
  namespace http = boost::beast::http;
  boost::asio::io_context context;
  boost::asio::ip::tcp::socket socket(context);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.body() = body;
  // Derives the body's framing headers from the body, so it has to run after the body is assigned.
  request.prepare_payload();
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  return response;
}

}  // namespace rummy::test
