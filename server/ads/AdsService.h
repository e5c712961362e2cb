#pragma once
// House adverts, served by rummy-server:
//   GET  /ads/banner | /ads/interstitial | /ads/rewarded [?id=PLAYER]   one creative of the kind as JSON,
//        the next in the rotation; 204 when there is none (or adverts are off)
//   POST /ads/event  ad_id, kind, event (impression|completion|click), id?   recorded, answered once durable
//   GET  /ads/creatives/<creative id>.png                                 the creative's picture
// Errors are {"error": "..."} with the profile API's limits; answers carry the same CORS headers.

#include <map>
#include <memory>
#include <string>

#include "ads/AdCounters.h"
#include "ads/AdEventLog.h"
#include "ads/AdInventory.h"
#include "ads/AdRotation.h"
#include "api/RateLimiter.h"
#include "core/AsioForward.h"
#include "core/HttpService.h"

namespace rummy::ads {

struct AdsSettings {
  bool enabled = true;    // off: every kind answers 204
  std::string publicUrl;  // base of the picture addresses; empty: the listen address
  std::string corsOrigin = "*";
  double ratePerSecond = 20;
  double rateBurst = 40;
  // Events one address may have stored, on average and at once; off with the request limit. A player sees
  // an advert every few seconds at most.
  double eventsPerSecond = 0.2;
  double eventBurst = 60;
};

class AdsService : public server::HttpService {
 public:
  static constexpr std::string_view PREFIX = "/ads/";
  static constexpr std::string_view EVENT_PATH = "/ads/event";
  static constexpr std::string_view CREATIVES_PATH = "/ads/creatives/";
  static constexpr std::size_t MAX_TARGET_LENGTH = 4096;
  static constexpr std::size_t MAX_BODY_LENGTH = 4096;

  // `databasePath` is opened (created and seeded with the house creatives when new). Throws
  // store::StoreError when it cannot be.
  AdsService(AdsSettings settings, const std::string& databasePath);

  // Where the listener is bound, for the picture addresses when no public address is set; call before the
  // server runs.
  void setListenAddress(const boost::asio::ip::address& address, unsigned short port);

  bool handles(std::string_view path) const override { return path.starts_with(PREFIX); }
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override;
  void appendMetrics(std::string& out) const override;
  std::string healthProblem() const override { return mEvents.writeProblem(); }
  void shutdown() override;

 private:
  using Fields = std::map<std::string, std::string>;

  server::HttpResponse serveAdvert(const server::HttpRequest& request, AdKind kind, std::string_view query);
  server::HttpResponse servePicture(const server::HttpRequest& request, std::string_view fileName);
  void recordEvent(const server::HttpRequest& request, std::string_view address, server::HttpReply reply);
  server::HttpResponse error(const server::HttpRequest& request, server::HttpStatus status,
                             std::string_view message, std::string_view allowedMethods = {});

  AdsSettings mSettings;
  std::string mPublicBase;
  AdInventory mInventory;
  AdRotation mRotation;
  AdEventLog mEvents;
  api::RateLimiter mLimiter;
  api::RateLimiter mEventBudget;
  AdCounters mCounters;
  std::atomic<bool> mClosing{false};
};

}  // namespace rummy::ads
