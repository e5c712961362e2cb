/*
 * Fetches an advert as a chain of two downloads, the creative's description and then the picture
 * it names, and hands both over as one LoadedAd. A step that fails ends the chain by calling the
 * callback with no advert and a reason. Events travel the other way as form posts whose outcome
 * the caller never hears. Both directions attach the player's id only when it passes isPlayerId.
 */
#include "ads/HouseAdNetwork.h"

#include "platform/core/Log.h"
#include "platform/net/UrlEncoding.h"

namespace rummy::ads {

// mImages is bound to *mHttp by its initialiser in the header, so mHttp must stay declared before
// it.
HouseAdNetwork::HouseAdNetwork(platform::Engine& engine, std::string serverOrigin)
    : mBase(std::move(serverOrigin) + "/ads"), mHttp(platform::makeHttpService(engine)) {}

bool HouseAdNetwork::isPlayerId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // Spelled-out ASCII ranges keep the test independent of the locale; "ab-1" fails at the dash.
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letterOrDigit) return false;
  }
  return true;
}

void HouseAdNetwork::request(AdKind kind, std::string_view playerId, Callback callback) {
  std::string url = mBase + "/" + std::string(nameOf(kind));
  // An unsuitable id does not stop the request; it goes out without one.
  if (isPlayerId(playerId)) url += "?id=" + platform::urlEncode(playerId);
  // The lambda captures this to reach mImages, so it must not run once this object is gone.
  mHttp->get(url, [this, kind, callback = std::move(callback)](platform::HttpResult answer) {
    if (!answer.ok()) return callback(std::nullopt, answer.error);
    // A successful answer with an empty body counts as no inventory, just like a 204.
    if (answer.status == 204 || answer.body.empty()) return callback(std::nullopt, "no advert");
    std::string error;
    auto creative = readAdCreative(answer.body, kind, error);
    if (!creative) return callback(std::nullopt, error);
    mImages.download(creative->imageUrl, [creative = *creative, callback](platform::ImageDownload picture) {
      if (!picture.image) return callback(std::nullopt, "advert picture: " + picture.error);
      platform::Texture texture = platform::Texture::fromRgba(picture.image->width, picture.image->height,
                                                              std::move(picture.image->rgba));
      // The strip needs at least one pixel of width per frame: 8 frames in a picture 6 pixels wide
      // are refused.
      if (!texture.valid() || texture.width() < creative.frames)
        return callback(std::nullopt, "advert picture: unusable");
      callback(LoadedAd{creative, platform::Sprite{texture, {}}}, {});
    });
  });
}

void HouseAdNetwork::report(const AdCreative& creative, AdEvent event, std::string_view playerId) {
  platform::FormFields form{{"ad_id", creative.id},
                            {"kind", std::string(nameOf(creative.kind))},
                            {"event", std::string(nameOf(event))}};
  if (isPlayerId(playerId)) form.emplace_back("id", std::string(playerId));
  // Nothing is retried or returned: a failed report leaves only a warning in the log.
  mHttp->post(mBase + "/event", form, [](platform::HttpResult answer) {
    if (!answer.ok()) platform::logWarning("ads: event not recorded: " + answer.error);
  });
}

}  // namespace rummy::ads
