/*
 * Builds complete HTTP answers and returns them by value. make(), png() and preflight() set their
 * own status, headers and body, then pass the response to finish() for the shared headers and the
 * length; error() goes through make(). finish() has to come last, because it measures the body.
 */
#include "api/JsonResponse.h"

namespace rummy::api {

using server::HttpMethod;
using server::HttpStatus;

void JsonResponse::finish(const server::HttpRequest& request, server::HttpResponse& response,
                          const std::string& corsOrigin) {
  response.keepAlive = request.keepAlive;
  response.headers.set("Access-Control-Allow-Origin", corsOrigin);
  response.headers.set("X-Content-Type-Options", "nosniff");
  // Measured before the body is dropped: HEAD on a 2048-byte picture sends no body but still says
  // Content-Length 2048, as GET would.
  auto size = response.body.size();
  if (request.method == HttpMethod::Head) response.body.clear();
  response.headers.set("Content-Length", std::to_string(size));
}

server::HttpResponse JsonResponse::make(const server::HttpRequest& request, HttpStatus status,
                                        const nlohmann::json& body, const std::string& corsOrigin) {
  server::HttpResponse response{.status = status};
  response.headers.set("Content-Type", "application/json; charset=utf-8");
  // These answers can carry an access token, as after a login, so no cache may keep them.
  response.headers.set("Cache-Control", "no-store");
  // The -1 gives compact text without line breaks, and false leaves non-ASCII characters as UTF-8.
  // The library's default error handler would throw on invalid UTF-8.
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  finish(request, response, corsOrigin);
  return response;
}

server::HttpResponse JsonResponse::error(const server::HttpRequest& request, HttpStatus status,
                                         std::string_view message, const std::string& corsOrigin) {
  return make(request, status, {{"error", message}}, corsOrigin);
}

server::HttpResponse JsonResponse::png(const server::HttpRequest& request, const std::string& bytes,
                                       const std::string& corsOrigin) {
  server::HttpResponse response{.status = HttpStatus::Ok};
  response.headers.set("Content-Type", "image/png");
  response.headers.set("Cache-Control", "public, max-age=86400");
  response.body = bytes;
  finish(request, response, corsOrigin);
  return response;
}

server::HttpResponse JsonResponse::preflight(const server::HttpRequest& request,
                                             std::string_view allowedMethods, const std::string& corsOrigin) {
  server::HttpResponse response{.status = HttpStatus::NoContent};
  response.headers.set("Access-Control-Allow-Methods", allowedMethods);
  // Without Authorization in this list a browser would not send a bearer token from another
  // origin.
  response.headers.set("Access-Control-Allow-Headers", "Content-Type, Authorization");
  response.headers.set("Access-Control-Max-Age", "86400");
  finish(request, response, corsOrigin);
  return response;
}

}  // namespace rummy::api
