/*
 * Routes two endpoints: one creates a login, the other tells whose token a request carries.
 * handle() runs the shared checks in a fixed order, then moves the request and the reply into
 * login() or me(). Those parse the fields and call the local identity provider, whose callback
 * sends the answer, possibly later and on another thread. Refusals go through error(), which also
 * counts them.
 */
#include "api/LocalAuthService.h"

#include <cstdio>

#include "api/FormFields.h"
#include "api/JsonResponse.h"
#include "api/ProfileApiService.h"
#include "api/ProfileFields.h"
#include "core/ConnectionQuota.h"

namespace rummy::api {

using server::HttpMethod;
using server::HttpRequest;
using server::HttpResponse;
using server::HttpStatus;

HttpResponse LocalAuthService::error(const HttpRequest& request, HttpStatus status, std::string_view message,
                                     std::string_view allow) {
  // Every refusal counts here, including rate limits and store failures, not just malformed
  // requests.
  ++mContext->badRequests;
  auto response = JsonResponse::error(request, status, message, mContext->settings().corsOrigin);
  if (!allow.empty()) response.headers.set("Allow", allow);
  if (status == HttpStatus::TooManyRequests) response.headers.set("Retry-After", "1");
  // HTTP requires a 401 to name the scheme the client should authenticate with.
  if (status == HttpStatus::Unauthorized) response.headers.set("WWW-Authenticate", "Bearer");
  return response;
}

void LocalAuthService::handle(HttpRequest request, const server::HttpRequestInfo& info,
                              server::HttpReply reply) {
  auto path = request.path();
  bool isLogin = path == "/auth/local/login";
  bool isMe = path == "/auth/local/me";
  std::string_view allowed = isLogin ? "POST, OPTIONS" : "GET, HEAD, OPTIONS";
  // OPTIONS on any other path under the prefix is not answered here: it is charged to the rate
  // limit and goes on to the 404 below.
  if (request.method == HttpMethod::Options && (isLogin || isMe))
    return reply(JsonResponse::preflight(request, allowed, mContext->settings().corsOrigin));
  const std::string client = server::perAddressKey(info.remoteAddress);
  if (!mContext->limiter().allow(client))
    return reply(error(request, HttpStatus::TooManyRequests, "too many requests"));
  if (mContext->closing()) return reply(error(request, HttpStatus::ServiceUnavailable, "server is stopping"));
  if (!isLogin && !isMe) return reply(error(request, HttpStatus::NotFound, "no such endpoint"));
  // Both sizes are checked before any field is parsed, which bounds the work one request can
  // cause.
  if (request.target.size() > ProfileApiService::MAX_TARGET_LENGTH)
    return reply(error(request, HttpStatus::UriTooLong, "request address too long"));
  if (request.body.size() > ProfileApiService::MAX_BODY_LENGTH)
    return reply(error(request, HttpStatus::PayloadTooLarge, "request body too large"));
  if (isLogin) {
    // The method is tested before the write budget, so a GET on the login path does not use up one
    // of the address's logins.
    if (request.method != HttpMethod::Post)
      return reply(error(request, HttpStatus::MethodNotAllowed, "method not allowed", allowed));
    // Every login creates a user: it is a write, held to the per-address write budget.
    if (!mContext->addressWrites().allow(client))
      return reply(error(request, HttpStatus::TooManyRequests, "too many logins"));
    return login(std::move(request), std::move(reply));
  }
  if (request.method != HttpMethod::Get && request.method != HttpMethod::Head)
    return reply(error(request, HttpStatus::MethodNotAllowed, "method not allowed", allowed));
  me(std::move(request), std::move(reply));
}

void LocalAuthService::login(HttpRequest request, server::HttpReply reply) {
  std::string parseError;
  auto fields = FormFields::parse(request.body, parseError);
  if (!fields) return reply(error(request, HttpStatus::BadRequest, parseError));
  auto found = fields->find("first_name");
  // "name" is a fallback for an absent first_name only: an empty first_name is refused even when
  // "name" is filled in.
  if (found == fields->end()) found = fields->find("name");
  if (found == fields->end() || found->second.empty())
    return reply(error(request, HttpStatus::BadRequest, "first_name is missing"));
  // An empty text means the name is acceptable; otherwise the text itself becomes the error
  // message.
  if (auto problem = ProfileFields::checkName(found->second); !problem.empty())
    return reply(error(request, HttpStatus::BadRequest, problem));
  // The callback owns the request and the reply, since it may run after this method has returned.
  // It also uses `this`, so the service must still be alive then.
  mContext->localIdentity()->login(
      found->second,
      [this, request = std::move(request), reply = std::move(reply)](std::optional<LocalLogin> login) {
        // Nothing here means the login is not durable, so the client is given no token for it.
        if (!login) return reply(error(request, HttpStatus::ServiceUnavailable, "login not saved"));
        reply(JsonResponse::make(
            request, HttpStatus::Ok,
            {{"id", login->userId}, {"first_name", login->firstName}, {"access_token", login->token}},
            mContext->settings().corsOrigin));
      });
}

void LocalAuthService::me(HttpRequest request, server::HttpReply reply) {
  std::string parseError;
  auto fields = FormFields::parse(request.query(), parseError);
  if (!fields) return reply(error(request, HttpStatus::BadRequest, parseError));
  std::string token;
  std::string_view authorization = request.headers.get("Authorization");
  // 7 is the length of "Bearer " with its space, so "Bearer abc" gives "abc". A header with
  // nothing after the space falls through to the query field; when both carry a token, the header
  // wins.
  if (authorization.size() > 7 && server::equalsIgnoringCase(authorization.substr(0, 7), "Bearer "))
    token = authorization.substr(7);
  else if (auto found = fields->find("access_token"); found != fields->end())
    token = found->second;
  if (token.empty()) return reply(error(request, HttpStatus::Unauthorized, "access_token is missing"));
  // Refused before it is hashed or looked up, in the same words as an unknown token.
  if (token.size() > ProfileApiService::MAX_TOKEN_LENGTH)
    return reply(error(request, HttpStatus::Unauthorized, "access_token is not valid"));
  // Like a graph request: the id always, other fields when asked for (first_name is the only one kept).
  auto wanted = fields->find("fields");
  // The added commas make this a whole-word match: "id,first_name" becomes ",id,first_name," and
  // matches, while "first_names" does not. Without a fields parameter the name is included.
  const bool withName =
      wanted == fields->end() || ("," + wanted->second + ",").find(",first_name,") != std::string::npos;
  // The token is passed as a view of a local string; lookUp() hashes it before returning, so the
  // string need not live until the callback.
  mContext->localIdentity()->lookUp(
      token, [this, request = std::move(request), reply = std::move(reply), withName](LoginLookup found) {
        // Kept apart from an invalid token: a 401 would tell the client its token is bad when
        // nothing is known about it.
        if (found.outcome == TokenCheck::Outcome::Unavailable) {
          std::fprintf(stderr, "[error] api: token lookup failed\n");
          return reply(error(request, HttpStatus::ServiceUnavailable, "profile store unavailable"));
        }
        if (found.outcome != TokenCheck::Outcome::Valid)
          return reply(error(request, HttpStatus::Unauthorized, "access_token is not valid"));
        nlohmann::json body{{"id", found.user.id}};
        if (withName) body["first_name"] = found.user.firstName;
        reply(JsonResponse::make(request, HttpStatus::Ok, body, mContext->settings().corsOrigin));
      });
}

}  // namespace rummy::api
