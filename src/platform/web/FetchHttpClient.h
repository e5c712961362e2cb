#pragma once
// The browser build's HTTP client: the browser's fetch, with HttpClient's outcome rules (HttpService.h):
// one callback per request, delivered in the frame loop's network step, a time-out for the whole request,
// a cap on the answer's size, and a non-2xx answer as a failure. Redirects are the browser's to follow.

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/net/HttpService.h"

namespace rummy::platform {

struct FetchHttpOptions {
  std::chrono::milliseconds timeout{15000};
  std::size_t maxBodyBytes = 8u * 1024u * 1024u;
};

class FetchHttpClient : public HttpService {
 public:
  explicit FetchHttpClient(Engine& engine, FetchHttpOptions options = {});
  // Requests in flight are abandoned: their callbacks never run.
  ~FetchHttpClient() override;

  using HttpService::get;
  using HttpService::post;
  void get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) override;
  void post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
            HttpCallback callback) override;
  std::size_t inFlight() const override;

  // The browser's answer to request `id` (called from JavaScript through rummy_web_http_done).
  static void finished(int id, HttpResult result);

 private:
  void start(const char* method, std::string_view url, const std::string& form, const HttpHeaders& headers,
             HttpCallback callback);

  Engine& mEngine;
  FetchHttpOptions mOptions;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace rummy::platform
