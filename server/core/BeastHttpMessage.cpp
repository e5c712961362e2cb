/*
 * Converts HTTP requests between Beast's message type and the plain HttpRequest, in both
 * directions. The two verb switches mirror each other for six methods; a method outside those
 * becomes Other on the way in, so a round trip loses which one it was. Fields are copied one by
 * one, so repeated names survive both ways.
 */
#include "BeastHttpMessage.h"

namespace rummy::server {

namespace http = boost::beast::http;

namespace {

HttpMethod methodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return HttpMethod::Get;
    case http::verb::head:
      return HttpMethod::Head;
    case http::verb::post:
      return HttpMethod::Post;
    case http::verb::put:
      return HttpMethod::Put;
    case http::verb::delete_:
      return HttpMethod::Delete;
    case http::verb::options:
      return HttpMethod::Options;
    default:
      return HttpMethod::Other;
  }
}

std::string_view view(boost::beast::string_view text) {
  return {text.data(), text.size()};
}

}  // namespace

http::verb beastVerb(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return http::verb::get;
    case HttpMethod::Head:
      return http::verb::head;
    case HttpMethod::Post:
      return http::verb::post;
    case HttpMethod::Put:
      return http::verb::put;
    case HttpMethod::Delete:
      return http::verb::delete_;
    case HttpMethod::Options:
      return http::verb::options;
    case HttpMethod::Other:
      break;
  }
  return http::verb::unknown;
}

HttpRequest fromBeast(BeastRequest request) {
  HttpRequest out;
  out.method = methodOf(request.method());
  // The view points into `request`, which dies with this call, so the target has to be copied into
  // a string.
  out.target = std::string(view(request.target()));
  out.version = request.version();
  out.keepAlive = request.keep_alive();
  for (const auto& field : request) out.headers.add(view(field.name_string()), view(field.value()));
  out.body = std::move(request.body());
  return out;
}

// Beast's `method` setter throws on verb::unknown, so the verb is set only when there is one.
// `insert` keeps earlier fields of the same name, where `set` would replace them.
BeastRequest toBeast(const HttpRequest& request) {
  BeastRequest out;
  // Such a request is refused by any handshake anyway.
  if (const auto verb = beastVerb(request.method); verb != http::verb::unknown) out.method(verb);
  out.target(request.target);
  out.version(request.version);
  for (const auto& field : request.headers) out.insert(field.name, field.value);
  out.body() = request.body;
  return out;
}

}  // namespace rummy::server
