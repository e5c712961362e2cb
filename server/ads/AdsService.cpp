/*
 * Answers the HTTP requests under /ads/: it picks the next advert of a kind, sends pictures and
 * records what clients report. Each request passes through one gate that applies the rate and size
 * limits and then goes by path to one of three handlers. Adverts and pictures are answered at once
 * from the inventory in memory, while a valid event is queued in the log and answered from the
 * log's callback. The listen address has to be set before requests arrive, since picture addresses
 * are built from it without a lock.
 */
#include "ads/AdsService.h"

#include <boost/asio/ip/address.hpp>

#include <cstdio>

#include "ads/HouseCreatives.h"
#include "api/FormFields.h"
#include "api/JsonResponse.h"
#include "api/ProfileFields.h"

namespace rummy::ads {

using server::HttpMethod;
using server::HttpRequest;
using server::HttpResponse;
using server::HttpStatus;

namespace {

// Each list is used both for the preflight answer and for the Allow header of a 405, which keeps
// the two in step.
constexpr std::string_view ADVERT_METHODS = "GET, HEAD, OPTIONS";
constexpr std::string_view EVENT_METHODS = "POST, OPTIONS";

// An optional player id: absent or empty is no id, anything else must be a valid one.
std::string checkPlayerId(const std::string* id) {
  // As with the other checks, an empty result means there is no problem.
  return id == nullptr || id->empty() ? std::string() : api::ProfileFields::checkId(*id);
}

std::string pictureFile(const Creative& creative) {
  return creative.id + ".png";
}

}  // namespace

// Members are built in the order the class declares them, and two steps rely on it. mSettings
// comes first because the later ones read it after the parameter has been moved from. The
// inventory comes before the event log because opening it creates the ad_events table in the same
// file. With the default settings an address may store 60 events at once and then one every 5
// seconds (0.2 a second); a request rate of 0 turns this budget off as well.
AdsService::AdsService(AdsSettings settings, const std::string& databasePath)
    : mSettings(std::move(settings)),
      mPublicBase(mSettings.publicUrl),
      mInventory(AdInventory::open(databasePath, &HouseCreatives::paint)),
      mEvents(databasePath),
      mLimiter(mSettings.ratePerSecond, mSettings.rateBurst),
      mEventBudget(mSettings.ratePerSecond > 0 ? mSettings.eventsPerSecond : 0, mSettings.eventBurst) {
  // A kind without creatives is no reason to refuse to start: serveAdvert answers it with 204.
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
    host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  }
  mPublicBase = "http://" + host + ":" + std::to_string(port);
}

// Counts the refusal as well as building it. 429 is left out of the bad requests because
// appendMetrics reports those from the limiters' own counts, and 5xx answers are not the client's
// mistake. Callers pass allowedMethods along with a 405, the one status that uses it.
HttpResponse AdsService::error(const HttpRequest& request, HttpStatus status, std::string_view message,
                               std::string_view allowedMethods) {
  const auto code = static_cast<unsigned>(status);
  if (code >= 400 && code < 500 && status != HttpStatus::TooManyRequests) mCounters.countBadRequest();
  auto response = api::JsonResponse::error(request, status, message, mSettings.corsOrigin);
  if (status == HttpStatus::MethodNotAllowed) response.headers.set("Allow", allowedMethods);
  if (status == HttpStatus::TooManyRequests) response.headers.set("Retry-After", "1");
  return response;
}

// The order of the tests matters. A preflight is answered before the limiter, so it spends none of
// the address's tokens, and the size limits come before any parsing. Every path through here must
// use reply exactly once, either directly or by handing it to recordEvent.
void AdsService::handle(HttpRequest request, const server::HttpRequestInfo& info, server::HttpReply reply) {
  const std::string path(request.path());
  const std::string_view query = request.query();
  const bool isEvent = path == EVENT_PATH;
  const std::string_view methods = isEvent ? EVENT_METHODS : ADVERT_METHODS;

  if (request.method == HttpMethod::Options)
    return reply(api::JsonResponse::preflight(request, methods, mSettings.corsOrigin));
  if (!mLimiter.allow(info.remoteAddress))
    return reply(error(request, HttpStatus::TooManyRequests, "too many requests"));
  if (mClosing) return reply(error(request, HttpStatus::ServiceUnavailable, "server is stopping"));
  if (request.target.size() > MAX_TARGET_LENGTH)
    return reply(error(request, HttpStatus::UriTooLong, "request address too long"));
  if (request.body.size() > MAX_BODY_LENGTH)
    return reply(error(request, HttpStatus::PayloadTooLarge, "request body too large"));

  const bool isRead = request.method == HttpMethod::Get || request.method == HttpMethod::Head;
  // Handled before the read-only methods are enforced, since events are the one path that takes
  // POST; a GET here gets a 405 that names POST.
  if (isEvent) {
    if (request.method != HttpMethod::Post)
      return reply(error(request, HttpStatus::MethodNotAllowed, "send events with POST", methods));
    return recordEvent(request, info.remoteAddress, std::move(reply));
  }
  if (!isRead) return reply(error(request, HttpStatus::MethodNotAllowed, "method not allowed", methods));
  // Tested before the kind, or "creatives/x.png" would be looked up as the name of a kind.
  if (path.starts_with(CREATIVES_PATH))
    return reply(servePicture(request, std::string_view(path).substr(CREATIVES_PATH.size())));
  // Cuts "/ads/banner" down to "banner". The path must start with PREFIX, which handles() checks,
  // because substr throws when the start lies past the end.
  const auto kind = parseKind(std::string_view(path).substr(PREFIX.size()));
  if (!kind)
    return reply(error(request, HttpStatus::NotFound,
                       "no such advert kind: ask for banner, interstitial or rewarded"));
  reply(serveAdvert(request, *kind, query));
}

HttpResponse AdsService::serveAdvert(const HttpRequest& request, AdKind kind, std::string_view query) {
  std::string parseError;
  const auto fields = api::FormFields::parse(query, parseError);
  if (!fields) return error(request, HttpStatus::BadRequest, parseError);
  const std::string* id = api::FormFields::field(*fields, "id");
  if (auto problem = checkPlayerId(id); !problem.empty())
    return error(request, HttpStatus::BadRequest, problem);

  // Counted once the request is known to be well formed and before the fill is decided, so the
  // requests without an advert are a part of this count.
  mCounters.countRequest(kind);
  const auto& creatives = mInventory.ofKind(kind);
  // The empty test also protects the rotation, which takes a remainder by the number of creatives.
  // The off switch acts only here: pictures are still served and events still recorded.
  if (!mSettings.enabled || creatives.empty()) {
    mCounters.countNoFill(kind);
    HttpResponse response{.status = HttpStatus::NoContent};
    response.headers.set("Cache-Control", "no-store");
    api::JsonResponse::finish(request, response, mSettings.corsOrigin);
    return response;
  }
  // A missing and an empty id both use the shared turn. With three creatives, turn 7 picks index
  // 1.
  const Creative& creative =
      creatives[mRotation.next(kind, id ? std::string_view(*id) : std::string_view(), creatives.size())];
  nlohmann::json body{{"id", creative.id},
                      {"kind", nameOf(kind)},
                      {"image_url", mPublicBase + std::string(CREATIVES_PATH) + pictureFile(creative)},
                      {"width", creative.width},
                      {"height", creative.height},
                      {"click_url", creative.clickUrl},
                      {"title", creative.title}};
  if (kind == AdKind::Rewarded) {
    body["frames"] = creative.frames;
    // Dividing by 1000.0 keeps the fraction: 500 milliseconds become 0.5 seconds.
    body["frame_seconds"] = creative.frameMilliseconds / 1000.0;
    body["duration_seconds"] = creative.durationSeconds;
  }
  return api::JsonResponse::make(request, HttpStatus::Ok, body, mSettings.corsOrigin);
}

// Undoes pictureFile(): "abc.png" is looked up as "abc". A name without the suffix is never looked
// up and gets the same 404 as an unknown id. The name is only compared with ids in memory and
// never used as a file path.
HttpResponse AdsService::servePicture(const HttpRequest& request, std::string_view fileName) {
  const Creative* creative = nullptr;
  if (fileName.ends_with(".png")) creative = mInventory.find(fileName.substr(0, fileName.size() - 4));
  if (creative == nullptr) return error(request, HttpStatus::NotFound, "no such creative");
  return api::JsonResponse::png(request, creative->png, mSettings.corsOrigin);
}

// Refusals are answered at once; an event that passes every test is answered later, when the log
// reports whether it was saved.
void AdsService::recordEvent(const HttpRequest& request, std::string_view address, server::HttpReply reply) {
  const std::string_view contentType = request.headers.get("Content-Type");
  if (contentType.empty() || !api::FormFields::isFormContentType(contentType))
    return reply(error(request, HttpStatus::UnsupportedMediaType,
                       "send the fields as application/x-www-form-urlencoded"));
  std::string parseError;
  const auto fields = api::FormFields::parse(request.body, parseError);
  if (!fields) return reply(error(request, HttpStatus::BadRequest, parseError));

  const std::string* kindName = api::FormFields::field(*fields, "kind");
  const std::string* eventName = api::FormFields::field(*fields, "event");
  const std::string* adId = api::FormFields::field(*fields, "ad_id");
  const std::string* playerId = api::FormFields::field(*fields, "id");
  // A missing field and an unknown name both end up as nullopt, so one message serves for both.
  const auto kind = kindName ? parseKind(*kindName) : std::nullopt;
  if (!kind)
    return reply(error(request, HttpStatus::BadRequest, "kind must be banner, interstitial or rewarded"));
  const auto event = eventName ? parseEvent(*eventName) : std::nullopt;
  if (!event)
    return reply(error(request, HttpStatus::BadRequest, "event must be impression, completion or click"));
  if (!happensTo(*event, *kind))
    return reply(error(request, HttpStatus::BadRequest, "only a rewarded advert is completed"));
  if (!adId || adId->empty()) return reply(error(request, HttpStatus::BadRequest, "ad_id is missing"));
  const Creative* creative = mInventory.find(*adId);
  if (creative == nullptr) return reply(error(request, HttpStatus::BadRequest, "no such creative"));
  // The client's kind must agree with the inventory's, or an event for a rewarded creative sent as
  // kind=banner would be counted under the wrong kind.
  if (creative->kind != *kind)
    return reply(error(request, HttpStatus::BadRequest,
                       "ad_id is a " + std::string(nameOf(creative->kind)) + " advert, not a " + *kindName));
  if (auto problem = checkPlayerId(playerId); !problem.empty())
    return reply(error(request, HttpStatus::BadRequest, problem));

  // Checked last, so only events that would be stored spend the address's budget.
  if (!mEventBudget.allow(address))
    return reply(error(request, HttpStatus::TooManyRequests, "too many events from this address"));

  // The record holds its own copy of the player id, because the parsed fields are gone once this
  // method returns.
  AdEventRecord record{creative->id, *kind, *event, playerId ? *playerId : std::string()};
  // The callback may run after this method has returned, so it keeps a copy of the request instead
  // of a reference. It also uses the service itself, which must therefore outlive the events still
  // queued.
  mEvents.record(std::move(record), [this, request, kind = *kind, event = *event,
                                     reply = std::move(reply)](bool durable) {
    // Counted only after a successful write, so the metrics do not include events the log failed
    // to save.
    if (!durable) return reply(error(request, HttpStatus::ServiceUnavailable, "event not saved"));
    mCounters.countEvent(kind, event);
    reply(api::JsonResponse::make(request, HttpStatus::Ok, {{"ok", true}}, mSettings.corsOrigin));
  });
}

void AdsService::appendMetrics(std::string& out) const {
  mCounters.append(out, mLimiter.refusals() + mEventBudget.refusals(), mEvents.failedWrites());
}

// The flag is set first, so new requests get 503 before the log begins to close.
void AdsService::shutdown() {
  mClosing = true;
  mEvents.close();
}

}  // namespace rummy::ads
