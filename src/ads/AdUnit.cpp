/*
 * Takes one advert through loading, showing and closing, and reports to the network what the user
 * saw and did. A banner keeps one view that is switched on and off, while the other kinds build a
 * new view for each showing. The callbacks handed out hold a copy of the shared mAlive flag, which
 * the destructor clears, so a late one does nothing.
 */
#include "ads/AdUnit.h"

#include "platform/core/Log.h"
#include "platform/system/UrlOpener.h"

namespace rummy::ads {

AdUnit::AdUnit(AdKind kind, HouseAdNetwork& network, platform::Object& layer)
    : mKind(kind), mNetwork(network), mLayer(&layer) {}

AdUnit::~AdUnit() {
  *mAlive = false;
  if (mView) mView->destroy();
}

void AdUnit::load(std::string playerId) {
  mPlayerId = std::move(playerId);
  mState = State::Loading;
  // Numbers the request: after a second load mAttempt is 2, so the answer to attempt 1 is dropped
  // in onAnswer.
  const int attempt = ++mAttempt;
  mNetwork.request(mKind, mPlayerId,
                   [this, alive = mAlive, attempt](std::optional<LoadedAd> ad, const std::string& error) {
                     if (*alive) onAnswer(attempt, std::move(ad), error);
                   });
}

void AdUnit::onAnswer(int attempt, std::optional<LoadedAd> ad, const std::string& error) {
  if (attempt != mAttempt || mState != State::Loading) return;
  if (!ad) {
    platform::logInfo("ads: no " + std::string(nameOf(mKind)) + ": " + error);
    mState = State::Failed;
    onFailedToLoad.raise();
    return;
  }
  mAd = std::move(ad);
  mState = State::Loaded;
  if (mKind == AdKind::Banner && mLayer) {
    // A reloaded banner gets a new view, which starts hidden, so showing it counts as a new
    // impression.
    if (mView) mView->destroy();
    mView = &buildBannerView(*mLayer, *mAd, [this, alive = mAlive] {
      if (*alive) click();
    });
    if (mBannerWanted) show();
  }
  onLoaded.raise();
}

void AdUnit::show() {
  if (mKind == AdKind::Banner) {
    mBannerWanted = true;
    if (!mView) return;
    placeBanner(*mView);
    // Only the change from hidden to visible counts as an impression; a repeated show just places
    // the banner again.
    if (!mView->activeSelf()) {
      mView->setActive(true);
      mNetwork.report(mAd->creative, AdEvent::Impression, mPlayerId);
    }
    return;
  }
  if (mState != State::Loaded || !mLayer) return;
  mState = State::Showing;
  platform::Object& view = mLayer->addChild(mKind == AdKind::Rewarded ? "RewardedVideo" : "Interstitial");
  auto& screen = view.addComponent<FullScreenAdView>();
  screen.onClose = [this, alive = mAlive] {
    if (*alive) closeView();
  };
  screen.onClick = [this, alive = mAlive] {
    if (*alive) click();
  };
  screen.onCompleted = [this, alive = mAlive] {
    if (!*alive) return;
    mNetwork.report(mAd->creative, AdEvent::Completion, mPlayerId);
    onRewarded.raise();
  };
  mView = &view;
  // Comes after the callbacks are set, because it starts the playback that ends in onCompleted.
  screen.present(*mAd);
  mNetwork.report(mAd->creative, AdEvent::Impression, mPlayerId);
  onOpened.raise();
}

void AdUnit::hide() {
  if (mKind != AdKind::Banner) return;
  mBannerWanted = false;
  if (mView) mView->setActive(false);
}

void AdUnit::click() {
  if (!mAd) return;
  mNetwork.report(mAd->creative, AdEvent::Click, mPlayerId);
  // A creative without a link (or with one that is not http(s)) is only counted.
  if (!mAd->creative.clickUrl.empty() && platform::UrlOpener::open(mAd->creative.clickUrl))
    onLeftApplication.raise();
}

void AdUnit::closeView() {
  if (mState != State::Showing) return;
  // State and view are settled before onClosed is raised, since a listener may call load at once.
  // Setting Closed after that would overwrite Loading, and onAnswer would drop the new advert.
  mState = State::Closed;
  if (mView) mView->destroy();
  mView = nullptr;
  onClosed.raise();
}

}  // namespace rummy::ads
