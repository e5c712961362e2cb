#pragma once
// What the game asks of HTTP, whichever client carries it: Boost.Beast on the engine's io_context natively
// (HttpClient.h), the browser's fetch in the web build (platform/web). The outcome rules are HttpClient's:
// exactly one callback per request with an `HttpResult`, never from inside `get`/`post`, always on the
// frame loop's thread, and no exception ever reaches the caller.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/UrlEncoding.h"

namespace rummy::platform {

class Engine;

struct HttpResult {
  int status = 0;           // the last HTTP status received; 0 when no answer arrived
  std::string body;         // the answer's body on success, empty on failure
  std::string error;        // empty on success
  std::string failureBody;  // the body of a non-2xx answer; empty otherwise
  bool ok() const { return error.empty(); }
};

// Extra request headers ("Authorization", ...). They go to the address asked for only: a redirect to
// another scheme, host or port drops them, so a credential never follows a redirect elsewhere.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

using HttpCallback = std::function<void(HttpResult)>;

class HttpService {
 public:
  virtual ~HttpService() = default;
  void get(std::string_view url, HttpCallback callback) { get(url, HttpHeaders{}, std::move(callback)); }
  virtual void get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) = 0;
  // Sends `form` as application/x-www-form-urlencoded, fields in the given order.
  void post(std::string_view url, const FormFields& form, HttpCallback callback) {
    post(url, form, HttpHeaders{}, std::move(callback));
  }
  virtual void post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
                    HttpCallback callback) = 0;
  // Requests started and not yet finished.
  virtual std::size_t inFlight() const = 0;
};

// The build's HTTP client, its callbacks delivered by `engine`'s frame loop. Destroying it abandons the
// requests in flight: their callbacks never run.
std::unique_ptr<HttpService> makeHttpService(Engine& engine);

}  // namespace rummy::platform
