/*
 * Answers HTTP requests on a loopback port from a table of fixed replies and records what it read.
 * The public class only forwards to a Listener, which owns the acceptor, the routes and the
 * record. Each accepted socket becomes a Connection that keeps itself alive through its pending
 * handlers: an optional TLS handshake, one request read, one reply written, then the end. Nothing
 * moves unless the test runs the io_context, and the shared data has no lock, so all calls belong
 * on the thread that runs it.
 */
#include "platform-services/LocalHttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <map>

namespace rummy::platform::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

std::string LocalHttpServer::Request::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (beast::iequals(field, beast::string_view(name.data(), name.size()))) return value;
  }
  return {};
}

// Connections refer back to this object for its routes and record.
class LocalHttpServer::Listener {
 public:
  Listener(asio::io_context& io, asio::ssl::context* tls)
      : mAcceptor(io, {asio::ip::make_address("127.0.0.1"), 0}), mTls(tls) {
    accept();
  }
  // Closing the acceptor ends the pending accept with an error, on which its handler returns
  // without touching this object. Closing the open sockets likewise ends their pending operations,
  // and a failed read does not go on to answer(). Connections that are already gone fail to lock
  // and are skipped.
  ~Listener() {
    boost::system::error_code ignored;
    mAcceptor.close(ignored);
    for (auto& weak : mOpen) {
      if (auto socket = weak.lock()) socket->close(ignored);
    }
  }

  std::map<std::string, Reply> routes;
  std::vector<Request> requests;
  std::uint16_t port() const { return mAcceptor.local_endpoint().port(); }
  bool secure() const { return mTls != nullptr; }

 private:
  template <class Stream>
  struct Connection : std::enable_shared_from_this<Connection<Stream>> {
    template <class... Args>
    explicit Connection(Listener& listener, Args&&... args)
        : listener(listener), stream(std::forward<Args>(args)...) {}

    // The handler's shared pointer keeps the connection alive during the read. On an error nothing
    // new is started, so the connection goes with the handler.
    void readRequest() {
      http::async_read(stream, buffer, request,
                       [self = this->shared_from_this()](boost::system::error_code error, std::size_t) {
                         if (!error) self->answer();
                       });
    }

    void answer() {
      // Recorded before the route is looked up, so unknown paths and silent routes show up in
      // requests() too.
      listener.record(request);
      // "/text?id=42" gives "/text". Without a '?', find returns npos and the whole target is the
      // path.
      std::string path(request.target().substr(0, request.target().find('?')));
      auto found = listener.routes.find(path);
      Reply reply =
          found != listener.routes.end() ? found->second : Reply{404, "no such route", {}, false, false};
      if (reply.neverAnswer) {
        // Keep reading so the connection lives until the client gives up and closes it.
        beast::get_lowest_layer(stream).async_read_some(
            asio::buffer(sink), [self = this->shared_from_this()](boost::system::error_code, std::size_t) {});
        return;
      }
      // 11 stands for HTTP/1.1, which chunked bodies require.
      response.version(11);
      response.result(static_cast<unsigned>(reply.status));
      for (const auto& [name, value] : reply.headers) response.set(name, value);
      response.body() = reply.body;
      // One request per connection: the client is told to close, so a followed redirect arrives on
      // a new connection.
      response.keep_alive(false);
      // Derives the Content-Length from the body, so the body must be set first.
      response.prepare_payload();
      if (reply.chunked) response.chunked(true);  // drops the Content-Length
      // The write refers to the response until it completes, which is why that is a member and not
      // a local.
      http::async_write(stream, response,
                        [self = this->shared_from_this()](boost::system::error_code, std::size_t) {
                          boost::system::error_code ignored;
                          beast::get_lowest_layer(self->stream).shutdown(tcp::socket::shutdown_send, ignored);
                        });
    }

    Listener& listener;
    Stream stream;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
    char sink[256];
  };

  void record(const http::request<http::string_body>& request) {
    Request recorded;
    recorded.method = std::string(request.method_string());
    recorded.target = std::string(request.target());
    for (const auto& field : request) recorded.headers.emplace_back(field.name_string(), field.value());
    recorded.body = request.body();
    requests.push_back(std::move(recorded));
  }

  // Each accept takes one connection and then arms the next, so several clients can be served at
  // once. Over TLS, reading starts only after the handshake succeeds.
  void accept() {
    mAcceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;  // closed by the destructor
      if (mTls) {
        using Secure = beast::ssl_stream<tcp::socket>;
        auto connection = std::make_shared<Connection<Secure>>(*this, std::move(socket), *mTls);
        track(connection, beast::get_lowest_layer(connection->stream));
        connection->stream.async_handshake(asio::ssl::stream_base::server,
                                           [connection](boost::system::error_code error) {
                                             if (!error) connection->readRequest();
                                           });
      } else {
        auto connection = std::make_shared<Connection<tcp::socket>>(*this, std::move(socket));
        track(connection, connection->stream);
        connection->readRequest();
      }
      accept();
    });
  }

  // Remembers the socket (aliasing its connection's lifetime) so the destructor can close it.
  template <class Owner>
  void track(const std::shared_ptr<Owner>& owner, tcp::socket& socket) {
    // The temporary shared pointer shares the connection's count but points at its socket. Stored
    // as a weak pointer, it expires with the connection and does not prolong its life.
    mOpen.push_back(std::shared_ptr<tcp::socket>(owner, &socket));
  }

  tcp::acceptor mAcceptor;
  asio::ssl::context* mTls;
  std::vector<std::weak_ptr<tcp::socket>> mOpen;
};

LocalHttpServer::LocalHttpServer(asio::io_context& io, asio::ssl::context* tls)
    : mListener(std::make_unique<Listener>(io, tls)) {}

// Defined here because the unique_ptr needs the complete Listener to delete it.
LocalHttpServer::~LocalHttpServer() = default;

// Replaces an earlier reply for the same path. Routes are looked up for each request, so a change
// affects later ones.
void LocalHttpServer::route(const std::string& path, Reply reply) {
  mListener->routes[path] = std::move(reply);
}

std::uint16_t LocalHttpServer::port() const {
  return mListener->port();
}

// The target is appended unchanged, so it must bring its own leading '/', and a test can pass
// malformed text through it.
std::string LocalHttpServer::url(const std::string& target) const {
  return std::string(mListener->secure() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
         target;
}

// Refers to the live record, which grows while the context runs. References to its elements may
// not survive further polling.
const std::vector<LocalHttpServer::Request>& LocalHttpServer::requests() const {
  return mListener->requests;
}

}  // namespace rummy::platform::testing
