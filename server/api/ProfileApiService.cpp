/*
 * Serves the profile commands over HTTP. A request passes the general gates (rate, shutdown,
 * sizes, method), then its form fields are parsed and the command picks a read or the write. Reads
 * query the store and reply before handle returns. The write checks its fields and goes on in
 * callbacks, first the identity check's and then the store's, each taking the request and reply
 * along. Limits, counters, settings, store and identity provider come from the shared context.
 */
#include "api/ProfileApiService.h"

#include <algorithm>
#include <cstdio>

#include "api/FormFields.h"
#include "api/JsonResponse.h"
#include "api/ProfileFields.h"
#include "api/ProfileListJson.h"
#include "core/ConnectionQuota.h"

namespace rummy::api {

using server::HttpMethod;
using server::HttpRequest;
using server::HttpResponse;
using server::HttpStatus;

namespace {

constexpr std::string_view ALLOWED_METHODS = "GET, HEAD, POST, OPTIONS";

}  // namespace

HttpResponse ProfileApiService::error(const HttpRequest& request, HttpStatus status,
                                      std::string_view message) {
  // Every refusal built here counts as a bad request, so the counter also takes in 429 and 503
  // answers, not only malformed input.
  ++mContext->badRequests;
  auto response = JsonResponse::error(request, status, message, mContext->settings().corsOrigin);
  if (status == HttpStatus::MethodNotAllowed) response.headers.set("Allow", ALLOWED_METHODS);
  if (status == HttpStatus::TooManyRequests) response.headers.set("Retry-After", "1");
  return response;
}

// Never the request's Host header: any client could then hand other players addresses of its choosing.
std::string ProfileApiService::publicBase(const server::HttpRequestInfo& info) const {
  // The configured address wins; without one it is the local address the connection reached, as
  // plain http. An empty result leaves checkPicture without an origin of its own to accept.
  if (!mContext->settings().publicUrl.empty()) return mContext->settings().publicUrl;
  return info.localAddress.empty() ? std::string() : "http://" + info.localAddress;
}

// A page opened at http://localhost:PORT on a loopback address saves its own pictures under that name, as
// the room service takes that origin for its own.
std::string ProfileApiService::checkPicture(std::string_view url, const server::HttpRequestInfo& info) const {
  auto problem = ProfileFields::checkAvatarUrl(url, publicBase(info));
  const std::string_view local = info.localAddress;
  if (problem.empty() || !(local.starts_with("127.") || local.starts_with("[::1]"))) return problem;
  // The last colon starts the port: "[::1]:8080" has others inside its brackets. The colon stays
  // in the alias, so another port on localhost does not match.
  const auto colon = local.rfind(':');
  if (colon == std::string_view::npos) return problem;
  const std::string alias = "http://localhost" + std::string(local.substr(colon));
  return ProfileFields::checkAvatarUrl(url, alias).empty() ? std::string() : problem;
}

HttpResponse ProfileApiService::profileList(const HttpRequest& request, const server::HttpRequestInfo& info,
                                            const std::vector<store::Profile>& profiles) {
  bool ownPictures = std::any_of(profiles.begin(), profiles.end(), [](const store::Profile& profile) {
    return profile.avatarUrl.starts_with('/');
  });
  HttpResponse response{.status = HttpStatus::Ok};
  response.headers.set("Content-Type", "application/json; charset=utf-8");
  // Scores change with writes and random picks differ from call to call, so a cached answer would
  // mislead.
  response.headers.set("Cache-Control", "no-store");
  response.body = ProfileListJson::write(profiles, ownPictures ? publicBase(info) : std::string());
  JsonResponse::finish(request, response, mContext->settings().corsOrigin);
  return response;
}

void ProfileApiService::handle(HttpRequest request, const server::HttpRequestInfo& info,
                               server::HttpReply reply) {
  // Preflights are answered ahead of the limiter and take nothing from the client's bucket.
  if (request.method == HttpMethod::Options)
    return reply(JsonResponse::preflight(request, ALLOWED_METHODS, mContext->settings().corsOrigin));
  // Counted as the connection caps count a client: an IPv6 one by its /64.
  const std::string client = server::perAddressKey(info.remoteAddress);
  if (!mContext->limiter().allow(client))
    return reply(error(request, HttpStatus::TooManyRequests, "too many requests"));
  if (mContext->closing()) return reply(error(request, HttpStatus::ServiceUnavailable, "server is stopping"));
  if (request.target.size() > MAX_TARGET_LENGTH)
    return reply(error(request, HttpStatus::UriTooLong, "request address too long"));
  if (request.body.size() > MAX_BODY_LENGTH)
    return reply(error(request, HttpStatus::PayloadTooLarge, "request body too large"));

  // HEAD takes the same path as GET from here on, with its fields read from the query.
  bool isPost = request.method == HttpMethod::Post;
  if (!isPost && request.method != HttpMethod::Get && request.method != HttpMethod::Head)
    return reply(error(request, HttpStatus::MethodNotAllowed, "method not allowed"));

  std::string formText;
  if (isPost) {
    if (!FormFields::isFormContentType(request.headers.get("Content-Type")))
      return reply(error(request, HttpStatus::UnsupportedMediaType,
                         "send the fields as application/x-www-form-urlencoded"));
    formText = request.body;
  } else {
    formText = request.query();
  }
  std::string parseError;
  auto fields = FormFields::parse(formText, parseError);
  if (!fields) return reply(error(request, HttpStatus::BadRequest, parseError));

  const std::string* command = FormFields::field(*fields, "command");
  if (!command) return reply(error(request, HttpStatus::BadRequest, "command is missing"));
  bool isRead = *command == "getRandomPlayers" || *command == "getPlayer";
  bool isWrite = *command == "setPlayerProfile";
  if (!isRead && !isWrite) {
    // Counted by hand, because this answer names the command and so does not go through error().
    ++mContext->badRequests;
    return reply(JsonResponse::make(request, HttpStatus::BadRequest,
                                    {{"error", "unknown command"}, {"command", *command}},
                                    mContext->settings().corsOrigin));
  }
  // Reads are GETs and the write is a POST: a write reachable by a plain link or image would let any
  // page spend a visitor's token.
  if (isRead == isPost)
    return reply(error(request, HttpStatus::MethodNotAllowed, "wrong method for " + *command));

  // Both reads return inside the try, so only setPlayerProfile gets past it. The store's own
  // message goes to stderr; the client gets a general 503.
  try {
    if (*command == "getRandomPlayers") return reply(getRandomPlayers(request, info, *fields));
    if (*command == "getPlayer") return reply(getPlayer(request, info, *fields));
  } catch (const store::StoreError& failure) {
    std::fprintf(stderr, "[error] api: read failed: %s\n", failure.what());
    return reply(error(request, HttpStatus::ServiceUnavailable, "profile store unavailable"));
  }
  // A second budget on top of the general one, spent before the fields or token are looked at, so
  // a write refused later has still used it up.
  if (!mContext->addressWrites().allow(client))
    return reply(error(request, HttpStatus::TooManyRequests, "too many writes"));
  // The fields live in this frame, which may be gone when the callbacks run: setPlayerProfile has
  // to copy whatever they need.
  setPlayerProfile(std::move(request), info, *fields, std::move(reply));
}

HttpResponse ProfileApiService::getRandomPlayers(const HttpRequest& request,
                                                 const server::HttpRequestInfo& info, const Fields& fields) {
  ++mContext->readRequests;
  // The game sends its seat number here; it excludes a profile only if it happens to be a profile id.
  const std::string* id = FormFields::field(fields, "id");
  // A missing or empty id is allowed here and skips the check, unlike in getPlayer.
  std::string requester = id ? *id : std::string();
  if (!requester.empty()) {
    if (auto problem = ProfileFields::checkId(requester); !problem.empty())
      return error(request, HttpStatus::BadRequest, problem);
  }
  return profileList(request, info, mContext->store().randomProfiles(requester, RANDOM_PROFILES));
}

HttpResponse ProfileApiService::getPlayer(const HttpRequest& request, const server::HttpRequestInfo& info,
                                          const Fields& fields) {
  ++mContext->readRequests;
  const std::string* id = FormFields::field(fields, "id");
  // A missing id is checked as an empty one and refused, which is why *id can be read below
  // without a null test.
  if (auto problem = ProfileFields::checkId(id ? *id : std::string()); !problem.empty())
    return error(request, HttpStatus::BadRequest, problem);
  // An unknown id gives a 200 with an empty list, not an error.
  std::vector<store::Profile> found;
  if (auto profile = mContext->store().findProfile(*id)) found.push_back(std::move(*profile));
  return profileList(request, info, found);
}

// Stops at the first bad field, so the identity provider is asked only about a write that is
// otherwise complete.
void ProfileApiService::setPlayerProfile(HttpRequest request, const server::HttpRequestInfo& info,
                                         const Fields& fields, server::HttpReply reply) {
  ++mContext->writeRequests;
  const std::string* id = FormFields::field(fields, "id");
  const std::string* name = FormFields::field(fields, "name");
  const std::string* avatarUrl = FormFields::field(fields, "avatarUrl");
  const std::string* scoreText = FormFields::field(fields, "score");
  const std::string* token = FormFields::field(fields, "access_token");
  if (auto problem = ProfileFields::checkId(id ? *id : std::string()); !problem.empty())
    return reply(error(request, HttpStatus::BadRequest, problem));
  if (!name) return reply(error(request, HttpStatus::BadRequest, "name is missing"));
  if (auto problem = ProfileFields::checkName(*name); !problem.empty())
    return reply(error(request, HttpStatus::BadRequest, problem));
  if (!avatarUrl) return reply(error(request, HttpStatus::BadRequest, "avatarUrl is missing"));
  if (auto problem = checkPicture(*avatarUrl, info); !problem.empty())
    return reply(error(request, HttpStatus::BadRequest, problem));
  // A missing score and an unreadable one get the same answer. "-50" is accepted; "1.5" and "+5"
  // are not.
  auto score = scoreText ? ProfileFields::parseScore(*scoreText) : std::nullopt;
  if (!score) return reply(error(request, HttpStatus::BadRequest, "score must be a whole number of chips"));
  // Token refusals count twice, as refused writes here and as bad requests in error().
  if (!token || token->empty()) {
    ++mContext->refusedWrites;
    return reply(error(request, HttpStatus::Forbidden, "access_token is missing"));
  }
  if (token->size() > MAX_TOKEN_LENGTH) {
    ++mContext->refusedWrites;
    return reply(error(request, HttpStatus::Forbidden, "access_token is not valid"));
  }

  // Copied out of the fields, since the callbacks may run after the map is gone.
  store::Profile profile{*id, *name, *avatarUrl, *score};
  // Mutable because it moves its captures onward, so it can run only once. It holds a bare `this`:
  // the service must outlive the checks and saves still pending.
  auto write = [this, request = std::move(request), info, profile = std::move(profile),
                reply = std::move(reply)](TokenCheck check) mutable {
    // An outage says nothing about the token, so it is a 503 and not counted as a refused write.
    if (check.outcome == TokenCheck::Outcome::Unavailable)
      return reply(error(request, HttpStatus::ServiceUnavailable, "identity provider unavailable"));
    // A valid token is not enough: one owned by "bob" cannot write the profile "alice".
    if (check.outcome != TokenCheck::Outcome::Valid || check.userId != profile.id) {
      ++mContext->refusedWrites;
      return reply(error(request, HttpStatus::Forbidden, "access_token does not belong to this id"));
    }
    // Per user, so that players who share an address (a carrier's NAT) do not share a budget.
    if (!mContext->userWrites().allow(check.userId))
      return reply(error(request, HttpStatus::TooManyRequests, "too many writes for this player"));
    // The profile itself is moved into the store, so the answer needs a copy, taken before that
    // call.
    auto saved = profile;
    // The reply waits for the store's callback; a success sent earlier could report a write that
    // was then lost.
    mContext->store().saveProfile(
        std::move(profile), [this, request = std::move(request), info = std::move(info),
                             saved = std::move(saved), reply = std::move(reply)](bool durable) mutable {
          if (!durable) return reply(error(request, HttpStatus::ServiceUnavailable, "profile not saved"));
          reply(profileList(request, info, {saved}));
        });
  };
  // The request and reply have been moved into the callback, so nothing after this line may use
  // them.
  mContext->identity().check(*token, std::move(write));
}

}  // namespace rummy::api
