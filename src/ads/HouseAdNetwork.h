#pragma once
// The advert service the game uses: rummy-server's house adverts. A request fetches one creative's
// description and then its picture (through the image downloader, so a picture that is not an image, is
// over the HTTP client's size limit or 4096 pixels a side, or does not decode, is no advert); events go
// back as POST /ads/event. Everything completes on the frame loop's poll.
//
//   HouseAdNetwork network(engine, "http://127.0.0.1:8080");
//   network.request(AdKind::Banner, playerId, [](std::optional<LoadedAd> ad, const std::string& why) {...});
//   network.report(ad->creative, AdEvent::Impression, playerId);

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ads/AdCreative.h"
#include "platform/core/Texture.h"
#include "platform/net/HttpService.h"
#include "platform/net/ImageDownloader.h"

namespace rummy::ads {

struct LoadedAd {
  AdCreative creative;
  platform::Sprite picture;
};

class HouseAdNetwork {
 public:
  using Callback = std::function<void(std::optional<LoadedAd> ad, const std::string& error)>;

  // `serverOrigin`: the game server's scheme, host and port; the adverts are under "/ads".
  HouseAdNetwork(platform::Engine& engine, std::string serverOrigin);

  // `playerId` (optional) lets the server count frequency; it is sent only when it is 1 to 64 letters
  // and digits. An empty inventory (204) is a failure with the error "no advert".
  void request(AdKind kind, std::string_view playerId, Callback callback);
  void report(const AdCreative& creative, AdEvent event, std::string_view playerId);

  static bool isPlayerId(std::string_view id);

 private:
  std::string mBase;
  std::unique_ptr<platform::HttpService> mHttp;
  platform::ImageDownloader mImages{*mHttp};
};

}  // namespace rummy::ads
