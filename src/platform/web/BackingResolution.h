#pragma once
// How many canvas pixels the page draws per CSS pixel. At first the device's own pixel ratio (3 on many
// phones: sharp, and nine times the pixels of ratio 1). While the page animates, the time between its
// animation frames is watched: when the frames of the last third of a second came on average slower than
// the budget (50 per second: a 60 Hz screen dropping one frame in five, past the odd late frame of a busy
// browser), the ratio drops by 0.7 (half the pixels), never below 1, and the page redraws at it. The
// frames just after a drop pay for it (the texts are drawn again at the new size) and are not held against
// it. It does not go back up in the page's life: a phone that could not keep up once is left the smoother
// picture.
//
//   BackingResolution backing(devicePixelRatio);
//   if (backing.frameTook(msSinceTheLastAnimationFrame)) resizeTheCanvas(backing.ratio());

namespace rummy::platform {

class BackingResolution {
 public:
  static constexpr double FRAME_BUDGET_MS = 20;
  static constexpr int FRAMES_WATCHED = 20;
  static constexpr double STEP = 0.7;

  explicit BackingResolution(double deviceRatio = 1);
  double ratio() const { return mRatio; }
  // The device's ratio changed (the page moved to another screen, the browser zoomed): start again there.
  void setDeviceRatio(double deviceRatio);
  // An animation frame came `intervalMs` after the one before it; true when the ratio was lowered.
  bool frameTook(double intervalMs);
  // The animation paused: the next frame's interval is no animation's.
  void animationPaused() { mWatched = 0, mTotalMs = 0; }

 private:
  double mDeviceRatio = 1;
  double mRatio = 1;
  int mWatched = 0;
  double mTotalMs = 0;
  int mSettling = 0;  // frames after a drop that are not watched
};

}  // namespace rummy::platform
