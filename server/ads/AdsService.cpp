/*
 * Answers advert requests, picture downloads and event reports over HTTP. handle() splits the
 * target, runs the shared refusals in a fixed order and passes on to serveAdvert, servePicture or
 * recordEvent. The inventory supplies the creatives to all three, and the picture address
 * serveAdvert hands out leads back to servePicture. Advert and picture answers are sent at once,
 * while a valid event is answered from the event log's callback. setListenAddress belongs before
 * the first request, and shutdown turns later requests away before it closes the log.
 */
#include "ads/AdsService.h"

#include <cstdio>

#include "ads/HouseCreatives.h"
#include "api/BeastText.h"
#include "api/FormFields.h"
#include "api/JsonResponse.h"
#include "api/ProfileFields.h"

namespace rummy::ads {

namespace http = boost::beast::http;
using server::HttpRequest;
using server::HttpResponse;

namespace {

constexpr std::string_view ADVERT_METHODS = "GET, HEAD, OPTIONS";
constexpr std::string_view EVENT_METHODS = "POST, OPTIONS";

// An optional player id: absent or empty is no id, anything else must be a valid one.
std::string checkPlayerId(const std::string* id) {
  return id == nullptr || id->empty() ? std::string() : api::ProfileFields::checkId(*id);
}

std::string pictureFile(const Creative& creative) {
  return creative.id + ".png";
}

}  // namespace

// Members are initialised in the header's order, not this list's: mSettings comes first because
// mPublicBase and mLimiter read it after the parameter has been moved from.
AdsService::AdsService(AdsSettings settings, const std::string& databasePath)
    : mSettings(std::move(settings)),
      mPublicBase(mSettings.publicUrl),
      mInventory(AdInventory::open(databasePath, &HouseCreatives::paint)),
      mEvents(databasePath),
      mLimiter(mSettings.ratePerSecond, mSettings.rateBurst) {
  // An empty kind is no reason to refuse to start; serveAdvert answers it with 204.
  for (AdKind kind : ALL_KINDS)
    if (mInventory.ofKind(kind).empty())
      std::fprintf(stderr, "[warn] ads: no %s creative in the inventory; those requests get no advert\n",
                   std::string(nameOf(kind)).c_str());
  if (!mSettings.enabled) std::fprintf(stderr, "info: adverts are off\n");
}

void AdsService::setListenAddress(const boost::asio::ip::address& address, unsigned short port) {
  if (!mSettings.publicUrl.empty()) return;
  std::string host;
  if (address.is_unspecified()) {
    // Bound to every interface: loopback is the one address sure to reach it.
    host = address.is_v6() ? "[::1]" : "127.0.0.1";
    std::fprintf(stderr,
                 "[warn] ads: advert pictures are addressed at %s; set --public-url for clients on other "
                 "machines\n",
                 host.c_str());
  } else {
    // An IPv6 address needs brackets in a URL, or its own colons would run into the one before the
    // port.
    host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  }
  mPublicBase = "http://" + host + ":" + std::to_string(port);
}

HttpResponse AdsService::error(const HttpRequest& request, http::status status, std::string_view message,
                               std::string_view allowedMethods) {
  const auto code = static_cast<unsigned>(status);
  // Rate refusals are left out because the limiter keeps its own count, which appendMetrics
  // reports; a 503 is not the client's mistake and isn't counted either.
  if (code >= 400 && code < 500 && status != http::status::too_many_requests) mCounters.countBadRequest();
  auto response = api::JsonResponse::error(request, status, message, mSettings.corsOrigin);
  if (status == http::status::method_not_allowed)
    response.set(http::field::allow, api::beastView(allowedMethods));
  if (status == http::status::too_many_requests) response.set(http::field::retry_after, "1");
  return response;
}

void AdsService::handle(HttpRequest request, const server::HttpRequestInfo& info, server::HttpReply reply) {
  const std::string_view target = api::stdView(request.target());
  const auto queryAt = target.find('?');
  const std::string path(target.substr(0, queryAt));
  const std::string_view query =
      queryAt == std::string_view::npos ? std::string_view() : target.substr(queryAt + 1);
  const bool isEvent = path == EVENT_PATH;
  const std::string_view methods = isEvent ? EVENT_METHODS : ADVERT_METHODS;

  // Preflights are answered ahead of the limiter, so they use up none of the address's allowance.
  if (request.method() == http::verb::options)
    return reply(api::JsonResponse::preflight(request, methods, mSettings.corsOrigin));
  if (!mLimiter.allow(info.remoteAddress))
    return reply(error(request, http::status::too_many_requests, "too many requests"));
  if (mClosing) return reply(error(request, http::status::service_unavailable, "server is stopping"));
  if (target.size() > MAX_TARGET_LENGTH)
    return reply(error(request, http::status::uri_too_long, "request address too long"));
  if (request.body().size() > MAX_BODY_LENGTH)
    return reply(error(request, http::status::payload_too_large, "request body too large"));

  // HEAD runs the same code as GET, so it too takes a turn in the rotation and is counted as an
  // advert request.
  const bool isRead = request.method() == http::verb::get || request.method() == http::verb::head;
  if (isEvent) {
    if (request.method() != http::verb::post)
      return reply(error(request, http::status::method_not_allowed, "send events with POST", methods));
    return recordEvent(request, std::move(reply));
  }
  if (!isRead) return reply(error(request, http::status::method_not_allowed, "method not allowed", methods));
  if (path.starts_with(CREATIVES_PATH))
    return reply(servePicture(request, std::string_view(path).substr(CREATIVES_PATH.size())));
  // The prefix can be cut off without a check because handles() accepts just the paths that start
  // with it; a shorter path would make substr throw.
  const auto kind = parseKind(std::string_view(path).substr(PREFIX.size()));
  if (!kind)
    return reply(error(request, http::status::not_found,
                       "no such advert kind: ask for banner, interstitial or rewarded"));
  reply(serveAdvert(request, *kind, query));
}

HttpResponse AdsService::serveAdvert(const HttpRequest& request, AdKind kind, std::string_view query) {
  std::string parseError;
  const auto fields = api::FormFields::parse(query, parseError);
  if (!fields) return error(request, http::status::bad_request, parseError);
  const std::string* id = api::FormFields::field(*fields, "id");
  if (auto problem = checkPlayerId(id); !problem.empty())
    return error(request, http::status::bad_request, problem);

  // Counted after the query has passed, so a malformed request shows up as a bad request and not
  // as demand for the kind. An unfilled request is counted here and again as a no-fill.
  mCounters.countRequest(kind);
  const auto& creatives = mInventory.ofKind(kind);
  if (!mSettings.enabled || creatives.empty()) {
    mCounters.countNoFill(kind);
    HttpResponse response{http::status::no_content, request.version()};
    response.set(http::field::cache_control, "no-store");
    api::JsonResponse::finish(request, response, mSettings.corsOrigin);
    return response;
  }
  // The size passed is above zero thanks to the check above, and an absent id and an empty one
  // look the same to the rotation.
  const Creative& creative =
      creatives[mRotation.next(kind, id ? std::string_view(*id) : std::string_view(), creatives.size())];
  nlohmann::json body{{"id", creative.id},
                      {"kind", nameOf(kind)},
                      {"image_url", mPublicBase + std::string(CREATIVES_PATH) + pictureFile(creative)},
                      {"width", creative.width},
                      {"height", creative.height},
                      {"click_url", creative.clickUrl},
                      {"title", creative.title}};
  // Frame count and times go out for rewarded adverts only. Dividing by 1000.0 keeps the fraction:
  // 500 ms is sent as 0.5, where an integer division would give 0.
  if (kind == AdKind::Rewarded) {
    body["frames"] = creative.frames;
    body["frame_seconds"] = creative.frameMilliseconds / 1000.0;
    body["duration_seconds"] = creative.durationSeconds;
  }
  return api::JsonResponse::make(request, http::status::ok, body, mSettings.corsOrigin);
}

HttpResponse AdsService::servePicture(const HttpRequest& request, std::string_view fileName) {
  const Creative* creative = nullptr;
  // The extension is four characters, so "banner-online.png" looks up "banner-online". Another
  // ending leaves the pointer null and gets the same 404 as an unknown id.
  if (fileName.ends_with(".png")) creative = mInventory.find(fileName.substr(0, fileName.size() - 4));
  if (creative == nullptr) return error(request, http::status::not_found, "no such creative");
  return api::JsonResponse::png(request, creative->png, mSettings.corsOrigin);
}

void AdsService::recordEvent(const HttpRequest& request, server::HttpReply reply) {
  if (!api::FormFields::isFormContentType(api::stdView(request[http::field::content_type])))
    return reply(error(request, http::status::unsupported_media_type,
                       "send the fields as application/x-www-form-urlencoded"));
  std::string parseError;
  const auto fields = api::FormFields::parse(request.body(), parseError);
  if (!fields) return reply(error(request, http::status::bad_request, parseError));

  const std::string* kindName = api::FormFields::field(*fields, "kind");
  const std::string* eventName = api::FormFields::field(*fields, "event");
  const std::string* adId = api::FormFields::field(*fields, "ad_id");
  const std::string* playerId = api::FormFields::field(*fields, "id");
  const auto kind = kindName ? parseKind(*kindName) : std::nullopt;
  if (!kind)
    return reply(error(request, http::status::bad_request, "kind must be banner, interstitial or rewarded"));
  const auto event = eventName ? parseEvent(*eventName) : std::nullopt;
  if (!event)
    return reply(error(request, http::status::bad_request, "event must be impression, completion or click"));
  if (!happensTo(*event, *kind))
    return reply(error(request, http::status::bad_request, "only a rewarded advert is completed"));
  if (!adId || adId->empty()) return reply(error(request, http::status::bad_request, "ad_id is missing"));
  const Creative* creative = mInventory.find(*adId);
  if (creative == nullptr) return reply(error(request, http::status::bad_request, "no such creative"));
  // Stops an event from being filed under a kind the creative doesn't have, for instance rewarded
  // with the ad_id banner-online.
  if (creative->kind != *kind)
    return reply(error(request, http::status::bad_request,
                       "ad_id is a " + std::string(nameOf(creative->kind)) + " advert, not a " + *kindName));
  if (auto problem = checkPlayerId(playerId); !problem.empty())
    return reply(error(request, http::status::bad_request, problem));

  AdEventRecord record{creative->id, *kind, *event, playerId ? *playerId : std::string()};
  // The answer waits for the log, so the callback holds its own copy of the request, takes over
  // reply and keeps kind and event by value; references to this call's locals could be dead by
  // then. It also uses this service, which must outlive pending writes.
  mEvents.record(std::move(record), [this, request, kind = *kind, event = *event,
                                     reply = std::move(reply)](bool durable) {
    // An unsaved event gets 503 and isn't counted, so the counter follows what was stored.
    if (!durable) return reply(error(request, http::status::service_unavailable, "event not saved"));
    mCounters.countEvent(kind, event);
    reply(api::JsonResponse::make(request, http::status::ok, {{"ok", true}}, mSettings.corsOrigin));
  });
}

void AdsService::appendMetrics(std::string& out) const {
  mCounters.append(out, mLimiter.refusals(), mEvents.failedWrites());
}

void AdsService::shutdown() {
  // Set before the log closes, so that requests arriving meanwhile get 503 instead of queuing
  // events.
  mClosing = true;
  mEvents.close();
}

}  // namespace rummy::ads
