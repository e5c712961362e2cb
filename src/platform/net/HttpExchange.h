#pragma once
// One request of `HttpClient` from start to callback: name lookup, connect, TLS, write, read, redirects,
// all under one deadline. Kept alive by the handlers it has pending; the client holds it only weakly.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/ByteStream.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"

namespace rummy::platform {

class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
 public:
  struct Setup {
    bool isPost = false;
    std::optional<Url> url;  // nothing when the address given was unusable
    std::string body;
    HttpHeaders headers;  // dropped when a redirect leaves the first address's origin
    HttpClientOptions options;
    // The TLS context, asked for on the first https hop; null (and why in the argument) when https cannot
    // be offered.
    std::function<std::shared_ptr<boost::asio::ssl::context>(std::string& whyNot)> tls;
    HttpCallback callback;
  };

  HttpExchange(boost::asio::io_context& io, Setup setup);

  void start();
  // Ends the request without calling its callback.
  void abandon();
  bool finished() const { return mFinished; }

 private:
  void startHop();
  void connect(std::vector<boost::asio::ip::tcp::endpoint> endpoints);
  void onConnected(ByteStream::Stage stage, const boost::system::error_code& error);
  void sendRequest();
  void onHeader(const boost::system::error_code& error);
  void onRead(const boost::system::error_code& error);
  void onDeadline();
  void fail(const std::string& what, int status = 0, std::string failureBody = {});
  void finish(HttpResult result);
  void closeStream();
  std::string where() const;

  boost::asio::io_context& mIo;
  Setup mSetup;
  boost::asio::steady_timer mDeadline;
  boost::asio::ip::tcp::resolver mResolver;
  std::optional<AsyncByteStream> mStream;  // plain or TLS, for the current hop
  boost::beast::flat_buffer mBuffer;
  boost::beast::http::request<boost::beast::http::string_body> mRequest;
  std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> mParser;
  int mRedirects = 0;
  bool mTimedOut = false;
  bool mFinished = false;
};

}  // namespace rummy::platform
