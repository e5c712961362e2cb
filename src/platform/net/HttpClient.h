#pragma once
// Asynchronous HTTP/HTTPS client on the game's io_context. Nothing here blocks and nothing starts a thread
// of ours: the frame loop polls the io_context once per frame and every callback runs inside that poll.
// (A host name, unlike an IP address, is looked up through Asio's resolver, which waits for the system's
// name lookup on a private helper thread of Asio's own and posts the answer back to the io_context.)
//
// Outcome of a request, for GET and POST alike: exactly one callback with an `HttpResult`.
//  - success: a 2xx answer after at most `maxRedirects` redirects; `body` holds it, `error` is empty.
//  - failure: a bad address, name lookup, refused connection, TLS (certificate) failure, time-out, a body
//    over `maxBodyBytes`, too many redirects, or a non-2xx answer: `body` is empty and `error` says what
//    happened in one line (it never carries the form's values). `status` holds the last HTTP status seen;
//    a non-2xx answer's own body (an API's error JSON) is kept apart in `failureBody`.
// No exception ever reaches the caller. The callback never runs inside `get`/`post` themselves.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HttpService.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace rummy::platform {

class HttpExchange;

struct HttpClientOptions {
  // The whole request, redirects included, from the call to the last byte of the answer.
  std::chrono::milliseconds timeout{15000};
  int maxRedirects = 5;
  std::size_t maxBodyBytes = 8u * 1024u * 1024u;
  std::string userAgent = "rummy/0.1";
  // A PEM file of certificates trusted besides the system's own (a staging server, a test's server).
  std::string extraCaFile;
};

class HttpClient : public HttpService {
 public:
  // The io_context must outlive the client.
  explicit HttpClient(boost::asio::io_context& io, HttpClientOptions options = {});
  // Requests still in flight are abandoned: their connections close and their callbacks never run.
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  using HttpService::get;
  using HttpService::post;
  void get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) override;
  void post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
            HttpCallback callback) override;

  // Requests started and not yet finished.
  std::size_t inFlight() const override;

  // The TLS context, prepared on the first https request.
  struct Tls;

 private:
  void start(bool isPost, std::string_view url, std::string body, const HttpHeaders& headers,
             HttpCallback callback);

  boost::asio::io_context& mIo;
  HttpClientOptions mOptions;
  std::shared_ptr<Tls> mTls;
  std::vector<std::weak_ptr<HttpExchange>> mExchanges;
};

}  // namespace rummy::platform
