#pragma once
// One advert of one kind as the game's advert controller sees it, in the shape of a mobile advert SDK's
// handle: load it, ask whether it is loaded, show it, and be told when it loaded, failed to load, opened,
// closed, rewarded the user (rewarded videos) or sent the user away (a tap on the creative).
//
//   banner        loading -> loaded -> shown <-> hidden        (`show` / `hide`)
//   interstitial  loading -> loaded -> showing -> closed       (a new unit is made for the next one)
//   rewarded      loading -> loaded -> showing -> closed -> loading (`load` again on the same unit)
//
// Impressions, completions and clicks are reported to the advert service. Its views live under `layer`
// (the advert controller's persistent object) and go with the unit.

#include <string>

#include "ads/AdViews.h"
#include "ads/HouseAdNetwork.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace rummy::ads {

class AdUnit {
 public:
  enum class State { Idle, Loading, Loaded, Failed, Showing, Closed };

  AdUnit(AdKind kind, HouseAdNetwork& network, platform::Object& layer);
  ~AdUnit();
  AdUnit(const AdUnit&) = delete;
  AdUnit& operator=(const AdUnit&) = delete;

  platform::Event<> onLoaded, onFailedToLoad, onOpened, onClosed, onRewarded, onLeftApplication;

  AdKind kind() const { return mKind; }
  State state() const { return mState; }
  // `playerId` goes with the request and the events (frequency counts); may be empty.
  void load(std::string playerId);
  bool isLoaded() const { return mState == State::Loaded || (mKind == AdKind::Banner && mAd.has_value()); }
  // Banner: shows it (once loaded; a banner shown before it loads appears when it does). Others: opens
  // the full-screen view when loaded; otherwise nothing.
  void show();
  // Banner only.
  void hide();
  bool bannerVisible() const { return mBannerWanted; }
  platform::Object* view() const { return mView.get(); }

 private:
  void onAnswer(int attempt, std::optional<LoadedAd> ad, const std::string& error);
  void click();
  void closeView();

  AdKind mKind;
  HouseAdNetwork& mNetwork;
  platform::Ref<platform::Object> mLayer;
  platform::Ref<platform::Object> mView;
  std::optional<LoadedAd> mAd;
  std::string mPlayerId;
  State mState = State::Idle;
  bool mBannerWanted = false;
  int mAttempt = 0;
  // Answers arrive from the network while this unit may be gone; they check this flag first.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace rummy::ads
