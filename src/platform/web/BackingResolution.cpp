/*
 * Averages the intervals of FRAMES_WATCHED animation frames at a time and lowers the ratio after a
 * slow window, then skips as many frames before measuring again.
 */
#include "platform/web/BackingResolution.h"

#include <algorithm>

namespace rummy::platform {

BackingResolution::BackingResolution(double deviceRatio) {
  setDeviceRatio(deviceRatio);
}

void BackingResolution::setDeviceRatio(double deviceRatio) {
  mDeviceRatio = std::max(deviceRatio, 1.0);
  mRatio = mDeviceRatio;
  mSettling = 0;
  animationPaused();
}

bool BackingResolution::frameTook(double intervalMs) {
  if (intervalMs <= 0) return false;
  if (mSettling > 0) {
    --mSettling;
    return false;
  }
  ++mWatched;
  mTotalMs += intervalMs;
  if (mWatched < FRAMES_WATCHED) return false;
  const bool slow = mTotalMs / mWatched > FRAME_BUDGET_MS;
  animationPaused();
  if (!slow || mRatio <= 1) return false;
  // From 3 the ratio falls to 2.1, 1.47, 1.029 and then 1.
  mRatio = std::max(1.0, mRatio * STEP);
  mSettling = FRAMES_WATCHED;
  return true;
}

}  // namespace rummy::platform
