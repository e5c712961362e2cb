#pragma once
// A small HTTP (or HTTPS) server for tests, on a free loopback port, running on the test's own io_context:
// each route answers with a fixed reply, or never answers at all. It records every request it read.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rummy::platform::testing {

class LocalHttpServer {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool neverAnswer = false;  // read the request, then hold the connection open in silence
    bool chunked = false;      // send the body in chunks, without a Content-Length
  };

  // With `tls`, connections are served over TLS with that context's certificate.
  explicit LocalHttpServer(boost::asio::io_context& io, boost::asio::ssl::context* tls = nullptr)
      : mIo(io), mAcceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0}), mTls(tls) {
    accept();
  }
  ~LocalHttpServer() {
    boost::system::error_code ignored;
    mAcceptor.close(ignored);
    for (auto& weak : mOpen) {
      if (auto socket = weak.lock()) socket->close(ignored);
    }
  }

  void route(const std::string& path, Reply reply) { mRoutes[path] = std::move(reply); }

  std::uint16_t port() const { return mAcceptor.local_endpoint().port(); }
  std::string url(const std::string& target) const {
    return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + target;
  }
  const std::vector<Request>& requests() const { return mRequests; }

 private:
  template <class Stream>
  struct Connection : std::enable_shared_from_this<Connection<Stream>> {
    template <class... Args>
    explicit Connection(LocalHttpServer& server, Args&&... args)
        : server(server), stream(std::forward<Args>(args)...) {}

    void readRequest() {
      boost::beast::http::async_read(
          stream, buffer, request,
          [self = this->shared_from_this()](boost::system::error_code error, std::size_t) {
            if (!error) self->answer();
          });
    }

    void answer() {
      server.mRequests.push_back(request);
      std::string path(request.target().substr(0, request.target().find('?')));
      auto found = server.mRoutes.find(path);
      Reply reply =
          found != server.mRoutes.end() ? found->second : Reply{404, "no such route", {}, false, false};
      if (reply.neverAnswer) {
        // Keep reading so the connection lives until the client gives up and closes it.
        boost::beast::get_lowest_layer(stream).async_read_some(
            boost::asio::buffer(sink),
            [self = this->shared_from_this()](boost::system::error_code, std::size_t) {});
        return;
      }
      response.version(11);
      response.result(static_cast<unsigned>(reply.status));
      for (const auto& [name, value] : reply.headers) response.set(name, value);
      response.body() = reply.body;
      response.keep_alive(false);
      response.prepare_payload();
      if (reply.chunked) response.chunked(true);  // drops the Content-Length
      boost::beast::http::async_write(
          stream, response, [self = this->shared_from_this()](boost::system::error_code, std::size_t) {
            boost::system::error_code ignored;
            boost::beast::get_lowest_layer(self->stream)
                .shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
          });
    }

    LocalHttpServer& server;
    Stream stream;
    boost::beast::flat_buffer buffer;
    Request request;
    boost::beast::http::response<boost::beast::http::string_body> response;
    char sink[256];
  };

  void accept() {
    mAcceptor.async_accept([this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
      if (error) return;  // closed by the destructor
      if (mTls) {
        using Secure = boost::beast::ssl_stream<boost::asio::ip::tcp::socket>;
        auto connection = std::make_shared<Connection<Secure>>(*this, std::move(socket), *mTls);
        track(connection, boost::beast::get_lowest_layer(connection->stream));
        connection->stream.async_handshake(boost::asio::ssl::stream_base::server,
                                           [connection](boost::system::error_code error) {
                                             if (!error) connection->readRequest();
                                           });
      } else {
        auto connection =
            std::make_shared<Connection<boost::asio::ip::tcp::socket>>(*this, std::move(socket));
        track(connection, connection->stream);
        connection->readRequest();
      }
      accept();
    });
  }

  // Remembers the socket (aliasing its connection's lifetime) so the destructor can close it.
  template <class Owner>
  void track(const std::shared_ptr<Owner>& owner, boost::asio::ip::tcp::socket& socket) {
    mOpen.push_back(std::shared_ptr<boost::asio::ip::tcp::socket>(owner, &socket));
  }

  boost::asio::io_context& mIo;
  boost::asio::ip::tcp::acceptor mAcceptor;
  boost::asio::ssl::context* mTls;
  std::map<std::string, Reply> mRoutes;
  std::vector<Request> mRequests;
  std::vector<std::weak_ptr<boost::asio::ip::tcp::socket>> mOpen;
};

}  // namespace rummy::platform::testing
