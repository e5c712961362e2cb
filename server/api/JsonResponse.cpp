/*
 * Builds the answers of the API services. Each builder sets its own headers and body and then
 * passes through finish(), which must come last because it measures the body and may drop it.
 * error() goes through make(), so failures carry the same headers as other JSON answers.
 */
#include "api/JsonResponse.h"

#include "api/BeastText.h"

namespace rummy::api {

namespace http = boost::beast::http;

void JsonResponse::finish(const server::HttpRequest& request, server::HttpResponse& response,
                          const std::string& corsOrigin) {
  response.version(request.version());
  // Beast looks at the version to decide which Connection header is needed, so the version is set
  // first.
  response.keep_alive(request.keep_alive());
  response.set(http::field::access_control_allow_origin, corsOrigin);
  response.set("X-Content-Type-Options", "nosniff");
  // Measured before the body is cleared: HEAD on a 1200-byte picture answers with Content-Length
  // 1200 and no bytes.
  auto size = response.body().size();
  if (request.method() == http::verb::head) response.body().clear();
  response.content_length(size);
}

server::HttpResponse JsonResponse::make(const server::HttpRequest& request, http::status status,
                                        const nlohmann::json& body, const std::string& corsOrigin) {
  server::HttpResponse response{status, request.version()};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  // Compact output. The default error handler would throw on invalid UTF-8; this one writes the
  // replacement character.
  response.body() = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  finish(request, response, corsOrigin);
  return response;
}

server::HttpResponse JsonResponse::error(const server::HttpRequest& request, http::status status,
                                         std::string_view message, const std::string& corsOrigin) {
  // A braced list of string-keyed pairs becomes a JSON object, here with the single key "error".
  return make(request, status, {{"error", message}}, corsOrigin);
}

server::HttpResponse JsonResponse::png(const server::HttpRequest& request, const std::string& bytes,
                                       const std::string& corsOrigin) {
  server::HttpResponse response{http::status::ok, request.version()};
  response.set(http::field::content_type, "image/png");
  response.set(http::field::cache_control, "public, max-age=86400");
  // Copied, so that clearing the body for HEAD leaves the caller's picture intact.
  response.body() = bytes;
  finish(request, response, corsOrigin);
  return response;
}

server::HttpResponse JsonResponse::preflight(const server::HttpRequest& request,
                                             std::string_view allowedMethods, const std::string& corsOrigin) {
  server::HttpResponse response{http::status::no_content, request.version()};
  response.set(http::field::access_control_allow_methods, beastView(allowedMethods));
  response.set(http::field::access_control_allow_headers, "Content-Type, Authorization");
  // Lets a browser reuse the preflight result for up to a day (24 * 3600 seconds) before asking
  // again.
  response.set(http::field::access_control_max_age, "86400");
  finish(request, response, corsOrigin);
  return response;
}

}  // namespace rummy::api
