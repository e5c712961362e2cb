#pragma once
// How the adverts look: the banner at the bottom centre of the screen, and the full-screen view of an
// interstitial (the picture fitted on a dark backdrop, a close button) or of a rewarded video (its strip
// of frames played in turn, the seconds left, a close button). Full-screen views take every tap, so the
// scene under them cannot be touched while one is open.

#include <functional>

#include "ads/HouseAdNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace rummy::ads {

// Canvas units per pixel of the banner's 320 x 50 creative: the size it has on a phone.
constexpr float BANNER_SCALE = 1.5f;

// A hidden banner object under `parent`; a tap on it calls `onClick`.
platform::Object& buildBannerView(platform::Object& parent, const LoadedAd& ad,
                                  std::function<void()> onClick);
// Keeps a banner at the bottom centre of the visible canvas (the reference height changes with the screen).
void placeBanner(platform::Object& banner);

class FullScreenAdView : public platform::Component {
 public:
  static constexpr float CLOSE_SIZE = 96;

  std::function<void()> onClose;
  std::function<void()> onClick;
  // Rewarded only: the whole length has played.
  std::function<void()> onCompleted;

  // Builds the view's children for `ad` and, for a rewarded video, starts playing it.
  void present(const LoadedAd& ad);
  void close();
  bool completed() const { return mCompleted; }
  double secondsLeft() const;

 private:
  void update() override;
  platform::Sequence play(double frameSeconds);
  void showFrame(int frame);

  platform::Ref<platform::Object> mPicture;
  platform::Ref<platform::Object> mSecondsLabel;
  platform::Sprite mStrip;
  int mFrames = 1;
  double mEndsAt = 0;
  bool mCompleted = false;
  bool mClosed = false;
};

}  // namespace rummy::ads
