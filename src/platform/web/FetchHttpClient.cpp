/*
 * Runs HTTP requests through the browser's fetch and brings the answers back to the engine. start
 * files each request under a fresh id in a table shared by all clients, and the page returns that
 * id to rummy_web_http_done, which rebuilds the result and calls finished. That takes the entry
 * out and posts the callback to the engine, so callbacks do not run inside the browser's own
 * event.
 */
#include "platform/web/FetchHttpClient.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/web/BrowserStrings.h"

namespace rummy::platform {

namespace {

struct Pending {
  FetchHttpClient* client;
  Engine* engine;
  std::weak_ptr<bool> alive;
  HttpCallback callback;
};

std::map<int, Pending>& pendingRequests() {
  static std::map<int, Pending> pending;
  return pending;
}

// Ids count up from 1 and are not reused, so a late answer cannot match a newer request.
int nextRequestId() {
  static int next = 0;
  return ++next;
}

EM_JS(void, web_http_start,
      (int id, const char* method, const char* url, const char* form, const char* headers, double timeoutMs,
       double maxBytes),
      {
        RummyWeb.httpRequest(
            fetch, UTF8ToString(method), UTF8ToString(url), UTF8ToString(form),
            JSON.parse(UTF8ToString(headers)), timeoutMs, maxBytes,
            function(status, body, error, failureBody) {
              Module._rummy_web_http_done(id, status, RummyWeb.toWasmBytes(body), body.length,
                                          RummyWeb.toWasmString(error), RummyWeb.toWasmString(failureBody));
            });
      });

}  // namespace

FetchHttpClient::FetchHttpClient(Engine& engine, FetchHttpOptions options)
    : mEngine(engine), mOptions(options) {}

FetchHttpClient::~FetchHttpClient() {
  *mAlive = false;
  // Erasing the entries makes later answers find nothing in finished. A callback already posted is
  // stopped by its weak pointer, which expires along with mAlive.
  auto& pending = pendingRequests();
  for (auto it = pending.begin(); it != pending.end();)
    it = it->second.client == this ? pending.erase(it) : ++it;
}

void FetchHttpClient::get(std::string_view url, const HttpHeaders& headers, HttpCallback callback) {
  start("GET", url, {}, headers, std::move(callback));
}

void FetchHttpClient::post(std::string_view url, const FormFields& form, const HttpHeaders& headers,
                           HttpCallback callback) {
  start("POST", url, encodeForm(form), headers, std::move(callback));
}

std::size_t FetchHttpClient::inFlight() const {
  std::size_t count = 0;
  for (const auto& [id, request] : pendingRequests()) count += request.client == this ? 1 : 0;
  return count;
}

void FetchHttpClient::start(const char* method, std::string_view url, const std::string& form,
                            const HttpHeaders& headers, HttpCallback callback) {
  const int id = nextRequestId();
  pendingRequests()[id] = {this, &mEngine, mAlive, std::move(callback)};
  const std::string address(url);
  // The replace handler swaps invalid UTF-8 in a header for a replacement character, where dump
  // would otherwise throw.
  const std::string headerList =
      nlohmann::json(headers).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The page copies these strings before the call returns, so the local ones need not outlive it.
  web_http_start(id, method, address.c_str(), form.c_str(), headerList.c_str(),
                 static_cast<double>(mOptions.timeout.count()), static_cast<double>(mOptions.maxBodyBytes));
}

void FetchHttpClient::finished(int id, HttpResult result) {
  auto& pending = pendingRequests();
  auto found = pending.find(id);
  if (found == pending.end()) return;  // its client is gone
  // Taken out before posting, so inFlight stops counting the request before its callback runs, and
  // a second answer for the same id is ignored.
  Pending request = std::move(found->second);
  pending.erase(found);
  request.engine->post(
      [alive = request.alive, callback = std::move(request.callback), result = std::move(result)] {
        if (!alive.expired() && callback) callback(result);
      });
}

std::unique_ptr<HttpService> makeHttpService(Engine& engine) {
  return std::make_unique<FetchHttpClient>(engine);
}

}  // namespace rummy::platform

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_http_done(int id, int status, char* body, int bodyLength,
                                                         char* error, char* failureBody) {
  rummy::platform::HttpResult result;
  result.status = status;
  // The bytes as they came: a downloaded picture is no text.
  result.body.assign(body, static_cast<std::size_t>(bodyLength));
  // The body was copied by the assign above; takeText frees the other two buffers.
  std::free(body);
  result.error = rummy::platform::takeText(error);
  result.failureBody = rummy::platform::takeText(failureBody);
  // A result with an error carries no body, even if some bytes arrived.
  if (!result.error.empty()) result.body.clear();
  rummy::platform::FetchHttpClient::finished(id, std::move(result));
}
