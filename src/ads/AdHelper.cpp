#include "ads/AdHelper.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace rummy::ads {

AdHelper* AdHelper::ensureCreated(platform::Engine& engine) {
  if (AdHelper* serving = myInstance.get()) return serving;
  if (!mSettings.enabled) return nullptr;
  platform::Object& holder = engine.createObject(std::string(OBJECT_NAME));
  return &holder.addComponent<AdHelper>();
}

void AdHelper::awake() {
  if (AdHelper* serving = myInstance.get(); serving && serving != this) {
    mDuplicate = true;
    object().destroyImmediate();
    return;
  }
  myInstance = this;
  object().dontDestroyOnLoad();
  mNetwork = std::make_unique<HouseAdNetwork>(engine(), mSettings.serverOrigin);
}

void AdHelper::start() {
  if (mDuplicate) return;
  requestBanner();
  requestInterstitial();
  requestRewardedVideo();
}

void AdHelper::onDestroy() {
  // The units' views are children of this object and go with it; the network's requests are abandoned.
  bannerView.reset();
  interstitial.reset();
  rewardAd.reset();
  mNetwork.reset();
}

std::string AdHelper::playerId() const {
  return mPlayerId ? mPlayerId() : std::string();
}

void AdHelper::requestBanner() {
  bannerView = std::make_unique<AdUnit>(AdKind::Banner, *mNetwork, object());
  // A banner appears as soon as it has loaded; after that only showBanner hides or shows it.
  bannerView->show();
  bannerView->load(playerId());
}

void AdHelper::requestInterstitial() {
  interstitial = std::make_unique<AdUnit>(AdKind::Interstitial, *mNetwork, object());
  // Loaded, failed to load, opened and leaving the application change nothing.
  interstitial->onClosed.add([this] {
    onInterstitialClosed.raise();
    // The closed unit is still raising this event: it is replaced once the event has run its course.
    invoke(0, [this] { requestInterstitial(); });
  });
  interstitial->load(playerId());
}

void AdHelper::requestRewardedVideo() {
  rewardAdLoaded = false;
  if (!rewardAd) {
    // The single rewarded-video object: its events are attached once, later requests only load.
    rewardAd = std::make_unique<AdUnit>(AdKind::Rewarded, *mNetwork, object());
    rewardAd->onLoaded.add([this] {
      rewardAdLoaded = true;
      onRewardAdLaoded.raise();
    });
    rewardAd->onRewarded.add([] { onRewardAdComplete.raise(); });
    rewardAd->onClosed.add([this] {
      onRewardAdClosed.raise();
      requestRewardedVideo();
    });
  }
  rewardAd->load(playerId());
}

bool AdHelper::fullScreenShowing() {
  AdHelper* ads = myInstance.get();
  auto showing = [](const std::unique_ptr<AdUnit>& unit) {
    return unit && unit->state() == AdUnit::State::Showing;
  };
  return ads && (showing(ads->interstitial) || showing(ads->rewardAd));
}

void AdHelper::showBanner(bool showFlag) {
  if (!bannerView) return;
  if (showFlag)
    bannerView->show();
  else
    bannerView->hide();
}

void AdHelper::ShowInterstitial() {
  if (interstitial && interstitial->isLoaded()) interstitial->show();
}

void AdHelper::ShowRewardAd() {
  if (rewardAd && rewardAd->isLoaded()) rewardAd->show();
}

}  // namespace rummy::ads
