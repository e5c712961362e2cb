/*
 * Builds what the user sees of an advert: a banner object, or a full-screen view with backdrop,
 * picture and close button. For a rewarded advert, present also sets the end time and starts play,
 * a sequence that steps through the strip, counts down and calls onCompleted at the end.
 * Completion does not close the view; the close button and the back key both go through close,
 * which calls onClose once.
 */
#include "ads/AdViews.h"

#include <algorithm>
#include <cmath>

#include "art/ArtCatalogue.h"
#include "art/Widgets.h"
#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/InputRouter.h"
#include "platform/core/Text.h"

namespace rummy::ads {

using platform::Object;

namespace {

// Fits a picture of `width` x `height` pixels inside `box`, keeping its shape.
platform::Vec2 fitted(float width, float height, platform::Vec2 box) {
  // The tighter side decides: 320 x 50 in a 1920 x 1080 box gives min(6, 21.6) = 6, so 1920 x 300.
  const float scale = std::min(box.x / width, box.y / height);
  return {width * scale, height * scale};
}

}  // namespace

Object& buildBannerView(Object& parent, const LoadedAd& ad, std::function<void()> onClick) {
  Object& banner = parent.addChild("Banner");
  banner.setSize({static_cast<float>(ad.creative.width) * BANNER_SCALE,
                  static_cast<float>(ad.creative.height) * BANNER_SCALE});
  banner.addComponent<platform::Image>().sprite = ad.picture;
  banner.addComponent<platform::Button>().onClick.add([onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  placeBanner(banner);
  // Handed over hidden; AdUnit::show activates it and counts the impression on that change.
  banner.setActive(false);
  return banner;
}

void placeBanner(Object& banner) {
  const platform::Rect visible = banner.engine().canvas().visibleArea();
  // The larger value wins, so the banner never sits below the reference layout. With a reference
  // height of 1080 and a visible edge at -600, bottom is -540 and a banner 100 high is placed at
  // -490.
  const float bottom = std::max(visible.y, -banner.engine().canvas().referenceResolution().y / 2);
  banner.setLocalPosition({0, bottom + banner.size().y / 2, 0});
}

void FullScreenAdView::present(const LoadedAd& ad) {
  Object& view = object();
  // The backdrop covers the whole window and takes the taps meant for the scene below.
  art::Widgets::panel(view, "backdrop", platform::Color{0.02f, 0.03f, 0.05f, 0.96f}, {4000, 3000});
  const bool rewarded = ad.creative.kind == AdKind::Rewarded;
  mFrames = rewarded ? ad.creative.frames : 1;
  mStrip = ad.picture;
  // Width of one frame in the strip: 2400 pixels with 8 frames gives 300. Other kinds count as one
  // frame and keep the full width.
  const float frameWidth = static_cast<float>(ad.picture.texture.width()) / static_cast<float>(mFrames);
  const platform::Vec2 box = rewarded ? platform::Vec2{1500, 900} : platform::Vec2{1920, 1080};
  Object& picture = view.addChild("creative");
  picture.setSize(fitted(frameWidth, static_cast<float>(ad.picture.texture.height()), box));
  picture.addComponent<platform::Image>().sprite = ad.picture;
  picture.addComponent<platform::Button>().onClick.add([this] {
    if (onClick) onClick();
  });
  mPicture = &picture;
  art::Widgets::button(view, "close", "X", art::TablePictures::BUTTON_RED, {CLOSE_SIZE, CLOSE_SIZE},
                       {960 - CLOSE_SIZE, 540 - CLOSE_SIZE, 0}, [this] { close(); });
  if (!rewarded) return;
  Object& seconds = art::Widgets::label(view, "secondsLeft", "", 44, platform::colors::WHITE, {700, 70},
                                        {-960 + 400, 540 - CLOSE_SIZE, 0});
  seconds.getComponent<platform::Text>()->align = platform::TextAlign::Left;
  mSecondsLabel = &seconds;
  // Must be set before play starts, which reads it for the countdown and for the end.
  mEndsAt = engine().time().now() + ad.creative.durationSeconds;
  showFrame(0);
  startSequence(play(ad.creative.frameSeconds));
}

double FullScreenAdView::secondsLeft() const {
  return std::max(0.0, mEndsAt - engine().time().now());
}

void FullScreenAdView::showFrame(int frame) {
  if (!mPicture) return;
  auto* image = mPicture->getComponent<platform::Image>();
  const float width = static_cast<float>(mStrip.texture.width()) / static_cast<float>(mFrames);
  // Moves the visible window along the strip: with frames 300 wide, frame 3 starts at x = 900.
  image->sprite.region = {width * static_cast<float>(frame), 0, width,
                          static_cast<float>(mStrip.texture.height())};
}

platform::Sequence FullScreenAdView::play(double frameSeconds) {
  const double start = engine().time().now();
  // No countdown value is -1, so the first pass always writes the label.
  int shownSeconds = -1;
  // Closing early ends the loop before the completion branch, so no reward is raised.
  while (!mClosed && !mCompleted) {
    const double now = engine().time().now();
    // A hair more than the clock says, so a wake-up exactly at a frame's start shows that frame.
    const double elapsed = now - start + 1e-6;
    // The strip repeats until the time is up: 2.5 s at 0.25 s a frame is step 10, which in a strip
    // of 8 is frame 2.
    showFrame(static_cast<int>(elapsed / frameSeconds) % mFrames);
    // Rounds up, so 4.2 s left reads 5. The tiny subtraction keeps clock noise just above 5 from
    // reading 6.
    const int left = static_cast<int>(std::ceil(secondsLeft() - 1e-9));
    if (left != shownSeconds && mSecondsLabel) {
      shownSeconds = left;
      mSecondsLabel->getComponent<platform::Text>()->setText("Reward in " + std::to_string(left) + " s");
    }
    if (now >= mEndsAt - 1e-9) {
      mCompleted = true;
      if (mSecondsLabel)
        mSecondsLabel->getComponent<platform::Text>()->setText("Reward earned - close to collect");
      if (onCompleted) onCompleted();
      co_return;
    }
    // Wake for the next frame of the strip or the next whole second, whichever comes first.
    const double toFrame = frameSeconds - std::fmod(elapsed, frameSeconds);
    // Time until the countdown changes: 0.2 with 4.2 s left. At exactly 5 the subtraction makes
    // floor give 4, so the wait is a full second and not zero.
    const double toSecond = secondsLeft() - std::floor(secondsLeft() - 1e-9);
    // The wait never runs past the end, and its minimum of 1 ms keeps rounding from producing a
    // zero wait.
    co_await platform::wait(std::max(1e-3, std::min(std::min(toFrame, toSecond), mEndsAt - now)));
  }
}

void FullScreenAdView::update() {
  if (engine().input().backKeyDown()) close();
}

void FullScreenAdView::close() {
  if (mClosed) return;
  // Set before the callback, so a second close returns early and play stops at its next check.
  mClosed = true;
  if (onClose) onClose();
}

}  // namespace rummy::ads
