#pragma once
// The game's advert controller: one for the whole run, on the persistent root object "AdHelper" (a
// second one removes itself at once). When it starts it requests the banner, then the interstitial, then
// the rewarded video; it makes a new interstitial after each one closes and loads the next rewarded video
// after each close. The rest of the game hears of it through four class-wide events (their names are
// the game's own, "Laoded" included):
//   onRewardAdComplete    a rewarded video was watched to its end
//   onRewardAdLaoded      a rewarded video finished loading
//   onRewardAdClosed      the rewarded video was closed, watched or not
//   onInterstitialClosed  an interstitial was closed
// A failed load is not retried: no interstitial for the rest of the run, the video button stays hidden.
//
//   AdHelper::mSettings = {true, "http://127.0.0.1:8080"};   // `rummy --ads off` clears `enabled`
//   AdHelper::ensureCreated(engine);                           // the first scene's builder
//   if (auto* ads = AdHelper::myInstance.get()) ads->ShowInterstitial();

#include <memory>
#include <string>

#include "ads/AdUnit.h"
#include "ads/HouseAdNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace rummy::platform {
class Engine;
}

namespace rummy::ads {

struct AdSettings {
  bool enabled = false;                                // `main` turns adverts on unless told otherwise
  std::string serverOrigin = "http://127.0.0.1:8080";  // where the house adverts are served
};

class AdHelper : public platform::Component {
 public:
  static constexpr std::string_view OBJECT_NAME = "AdHelper";

  static inline AdSettings mSettings;
  static inline platform::Ref<AdHelper> myInstance;
  static inline platform::Event<> onRewardAdComplete;
  static inline platform::Event<> onRewardAdLaoded;
  static inline platform::Event<> onRewardAdClosed;
  static inline platform::Event<> onInterstitialClosed;
  // Who is watching, for the service's frequency counts (the logged-in user's id, else empty).
  static inline std::function<std::string()> mPlayerId;

  // The serving controller, or a new one when adverts are on; null when they are off.
  static AdHelper* ensureCreated(platform::Engine& engine);

  std::unique_ptr<AdUnit> bannerView;
  std::unique_ptr<AdUnit> interstitial;
  std::unique_ptr<AdUnit> rewardAd;
  bool rewardAdLoaded = false;

  void showBanner(bool showFlag);
  void ShowInterstitial();
  void ShowRewardAd();
  bool interstitialLoaded() const { return interstitial && interstitial->isLoaded(); }
  // An interstitial or a rewarded video covers the screen: the back key closes it, not the scene's dialogs.
  static bool fullScreenShowing();

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  void requestBanner();
  void requestInterstitial();
  void requestRewardedVideo();
  std::string playerId() const;

  std::unique_ptr<HouseAdNetwork> mNetwork;
  bool mDuplicate = false;
};

}  // namespace rummy::ads
