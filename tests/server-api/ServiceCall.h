#pragma once
// Drives an HttpService in-process the way the listener does: one request in, exactly one reply out.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>

#include "core/HttpService.h"

namespace rummy::api::testing {

using server::HttpMethod;
using server::HttpStatus;

// A POST carries `body` as `contentType`; the Host header names somewhere else than the listener.
inline server::HttpRequest makeRequest(HttpMethod method, const std::string& target,
                                       const std::string& body = {},
                                       const std::string& contentType = "application/x-www-form-urlencoded") {
  server::HttpRequest request{.method = method, .target = target};
  request.headers.set("Host", "rummy.test:8080");
  if (method == HttpMethod::Post) request.headers.set("Content-Type", contentType);
  if (method == HttpMethod::Post || !body.empty()) {
    request.headers.set("Content-Length", std::to_string(body.size()));
    request.body = body;
  }
  return request;
}

// The listener's address as the service sees it; the requests' Host header says something else on purpose.
inline constexpr const char* LOCAL_ADDRESS = "127.0.0.1:8080";

inline server::HttpResponse call(server::HttpService& service, server::HttpRequest request,
                                 const std::string& address = "127.0.0.1") {
  auto promise = std::make_shared<std::promise<server::HttpResponse>>();
  auto answered = promise->get_future();
  // set_value throws on a second call, which would fail the test: a reply is owed exactly once.
  service.handle(std::move(request), {address, LOCAL_ADDRESS},
                 [promise](server::HttpResponse response) { promise->set_value(std::move(response)); });
  if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "no reply within 10 s";
    return {};
  }
  return answered.get();
}

inline nlohmann::json jsonOf(const server::HttpResponse& response) {
  return nlohmann::json::parse(response.body, nullptr, false);
}

}  // namespace rummy::api::testing
