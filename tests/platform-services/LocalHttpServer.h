#pragma once
// A small HTTP (or HTTPS) server for tests, on a free loopback port, running on the test's own io_context:
// each route answers with a fixed reply, or never answers at all. It records every request it read.
// Beast stays in LocalHttpServer.cpp, compiled once for every test that serves HTTP.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace rummy::platform::testing {

class LocalHttpServer {
 public:
  // A request as it was read.
  struct Request {
    std::string method;  // "GET", "POST", ...
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The value of the first header of that name, compared without case; empty when there is none.
    std::string header(std::string_view name) const;
  };

  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool neverAnswer = false;  // read the request, then hold the connection open in silence
    bool chunked = false;      // send the body in chunks, without a Content-Length
  };

  // With `tls`, connections are served over TLS with that context's certificate; it must outlive the server.
  explicit LocalHttpServer(boost::asio::io_context& io, boost::asio::ssl::context* tls = nullptr);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void route(const std::string& path, Reply reply);

  std::uint16_t port() const;
  std::string url(const std::string& target) const;
  const std::vector<Request>& requests() const;

 private:
  class Listener;
  std::unique_ptr<Listener> mListener;
};

}  // namespace rummy::platform::testing
