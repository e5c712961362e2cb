/*
 * Serves the local provider's two endpoints: login creates a user and returns a token, and "me"
 * tells whose token it is. handle() runs the shared checks, cheapest refusals first, and then
 * passes to login() or me(). They end differently: me() returns its answer on the spot, while
 * login() replies from a callback once the provider reports. Refusals go through error(), which
 * counts them and adds the header that the status calls for.
 */
#include "api/LocalAuthService.h"

#include <cstdio>

#include "api/BeastText.h"
#include "api/FormFields.h"
#include "api/JsonResponse.h"
#include "api/ProfileApiService.h"
#include "api/ProfileFields.h"

namespace rummy::api {

namespace http = boost::beast::http;
using server::HttpRequest;
using server::HttpResponse;

HttpResponse LocalAuthService::error(const HttpRequest& request, http::status status,
                                     std::string_view message, std::string_view allow) {
  ++mContext->badRequests;
  auto response = JsonResponse::error(request, status, message, mContext->settings().corsOrigin);
  // Callers pass `allow` with a 405, where HTTP requires the list of supported methods.
  if (!allow.empty()) response.set(http::field::allow, beastView(allow));
  if (status == http::status::too_many_requests) response.set(http::field::retry_after, "1");
  if (status == http::status::unauthorized) response.set(http::field::www_authenticate, "Bearer");
  return response;
}

void LocalAuthService::handle(HttpRequest request, const server::HttpRequestInfo& info,
                              server::HttpReply reply) {
  std::string_view target = stdView(request.target());
  auto path = target.substr(0, target.find('?'));
  bool isLogin = path == "/auth/local/login";
  bool isMe = path == "/auth/local/me";
  // An unknown path gets the second list too, but is refused as not found before the list is used.
  std::string_view allowed = isLogin ? "POST, OPTIONS" : "GET, HEAD, OPTIONS";
  // Preflights for the two endpoints skip the limiter; OPTIONS on any other path goes on to the
  // 404.
  if (request.method() == http::verb::options && (isLogin || isMe))
    return reply(JsonResponse::preflight(request, allowed, mContext->settings().corsOrigin));
  // Ahead of the remaining checks, so that refused requests draw on the address's budget as well.
  if (!mContext->limiter().allow(info.remoteAddress))
    return reply(error(request, http::status::too_many_requests, "too many requests"));
  if (mContext->closing())
    return reply(error(request, http::status::service_unavailable, "server is stopping"));
  if (!isLogin && !isMe) return reply(error(request, http::status::not_found, "no such endpoint"));
  if (target.size() > ProfileApiService::MAX_TARGET_LENGTH)
    return reply(error(request, http::status::uri_too_long, "request address too long"));
  if (request.body().size() > ProfileApiService::MAX_BODY_LENGTH)
    return reply(error(request, http::status::payload_too_large, "request body too large"));
  if (isLogin) {
    if (request.method() != http::verb::post)
      return reply(error(request, http::status::method_not_allowed, "method not allowed", allowed));
    // Every login creates a user: it is a write, held to the per-address write budget.
    if (!mContext->addressWrites().allow(info.remoteAddress))
      return reply(error(request, http::status::too_many_requests, "too many logins"));
    // The method is checked before the write budget is drawn on, so a GET to the login address
    // costs no login allowance.
    return login(std::move(request), std::move(reply));
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head)
    return reply(error(request, http::status::method_not_allowed, "method not allowed", allowed));
  // Covers the lookup in me(), which runs within this call. A login that cannot be saved is
  // reported through the callback in login() instead.
  try {
    reply(me(request));
  } catch (const store::StoreError& failure) {
    std::fprintf(stderr, "[error] api: token lookup failed: %s\n", failure.what());
    reply(error(request, http::status::service_unavailable, "profile store unavailable"));
  }
}

void LocalAuthService::login(HttpRequest request, server::HttpReply reply) {
  std::string parseError;
  auto fields = FormFields::parse(request.body(), parseError);
  if (!fields) return reply(error(request, http::status::bad_request, parseError));
  auto found = fields->find("first_name");
  // "name" stands in only when first_name is absent. A first_name that is present but empty is
  // refused and does not fall back.
  if (found == fields->end()) found = fields->find("name");
  if (found == fields->end() || found->second.empty())
    return reply(error(request, http::status::bad_request, "first_name is missing"));
  // checkName() returns the complaint as text, and an empty text means the name is accepted.
  if (auto problem = ProfileFields::checkName(found->second); !problem.empty())
    return reply(error(request, http::status::bad_request, problem));
  // localIdentity() is null unless the local provider is the configured one, so this endpoint
  // needs that provider. The callback owns the request and the reply because it may run after this
  // method has returned; it also holds `this`, so the service must outlive it.
  mContext->localIdentity()->login(
      found->second,
      [this, request = std::move(request), reply = std::move(reply)](std::optional<LocalLogin> login) {
        // An empty result means the login was not stored, so no token is handed out.
        if (!login) return reply(error(request, http::status::service_unavailable, "login not saved"));
        reply(JsonResponse::make(
            request, http::status::ok,
            {{"id", login->userId}, {"first_name", login->firstName}, {"access_token", login->token}},
            mContext->settings().corsOrigin));
      });
}

HttpResponse LocalAuthService::me(const HttpRequest& request) {
  std::string_view target = stdView(request.target());
  auto query = target.find('?');
  std::string parseError;
  // Without a query an empty text is parsed, which gives an empty map and no error.
  auto fields = FormFields::parse(
      query == std::string_view::npos ? std::string_view() : target.substr(query + 1), parseError);
  if (!fields) return error(request, http::status::bad_request, parseError);
  std::string token;
  std::string_view authorization = stdView(request[http::field::authorization]);
  // "Bearer " is 7 characters and is matched in any case. The header wins over the access_token
  // field, and one that holds nothing after the scheme falls through to that field.
  if (authorization.size() > 7 && boost::beast::iequals(beastView(authorization.substr(0, 7)), "Bearer "))
    token = authorization.substr(7);
  else if (auto found = fields->find("access_token"); found != fields->end())
    token = found->second;
  if (token.empty()) return error(request, http::status::unauthorized, "access_token is missing");
  // An overlong token is never looked up and gets the same 401 as an unknown one.
  auto user = token.size() <= ProfileApiService::MAX_TOKEN_LENGTH ? mContext->localIdentity()->userOf(token)
                                                                  : std::nullopt;
  if (!user) return error(request, http::status::unauthorized, "access_token is not valid");
  nlohmann::json body{{"id", user->id}};
  // Like a graph request: the id always, other fields when asked for (first_name is the only one kept).
  auto wanted = fields->find("fields");
  // The added commas make this a whole-name match: "id,first_name" becomes ",id,first_name," and
  // matches, while "first_names" does not. Without a `fields` parameter the name is included;
  // "fields=id" leaves it out.
  if (wanted == fields->end() || ("," + wanted->second + ",").find(",first_name,") != std::string::npos)
    body["first_name"] = user->firstName;
  return JsonResponse::make(request, http::status::ok, body, mContext->settings().corsOrigin);
}

}  // namespace rummy::api
