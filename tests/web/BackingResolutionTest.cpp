// The page's canvas resolution (src/platform/web/BackingResolution): the device's pixel ratio while the
// animation keeps up, 0.7 times lower after each third of a second of frames slower than the budget (50 a
// second), never below one canvas pixel a CSS pixel; pauses and fast frames lower nothing.

#include <gtest/gtest.h>

#include "platform/web/BackingResolution.h"

namespace rummy::platform {
namespace {

// Feeds `frames` intervals of `ms`; how often the ratio was lowered.
int feed(BackingResolution& backing, int frames, double ms) {
  int lowered = 0;
  for (int i = 0; i < frames; ++i) lowered += backing.frameTook(ms) ? 1 : 0;
  return lowered;
}

TEST(BackingResolution, SlowFramesHalveThePixelsDownToOneAndTheFramesAfterADropAreNotHeldAgainstIt) {
  const int watched = BackingResolution::FRAMES_WATCHED;
  BackingResolution backing(3);
  EXPECT_EQ(backing.ratio(), 3);
  EXPECT_EQ(feed(backing, 600, 1000.0 / 60), 0) << "a 60 Hz animation that keeps up";
  EXPECT_EQ(backing.ratio(), 3);
  EXPECT_EQ(feed(backing, watched, 25), 1);
  EXPECT_DOUBLE_EQ(backing.ratio(), 2.1);
  // The drop's own slow frames, then frames that keep up.
  EXPECT_EQ(feed(backing, watched, 60), 0);
  EXPECT_EQ(feed(backing, 10 * watched, 1000.0 / 60), 0);
  EXPECT_DOUBLE_EQ(backing.ratio(), 2.1);
  // Slow for good: 2.1, 1.47, 1.03, then 1, a drop every two watches.
  EXPECT_EQ(feed(backing, 20 * watched, 40), 3);
  EXPECT_EQ(backing.ratio(), 1);
}

TEST(BackingResolution, ThreeDroppedFramesInAThirdOfASecondAreNotSlowFiveAre) {
  for (const auto& [dropped, lowered] : {std::pair{3, false}, std::pair{5, true}}) {
    BackingResolution backing(2);
    for (int i = 0; i < BackingResolution::FRAMES_WATCHED - dropped; ++i) backing.frameTook(1000.0 / 60);
    bool changed = false;
    for (int i = 0; i < dropped; ++i) changed = backing.frameTook(2000.0 / 60) || changed;
    EXPECT_EQ(changed, lowered) << dropped << " dropped";
  }
}

TEST(BackingResolution, APauseStartsTheWatchAgainAndANewScreenItsOwnRatio) {
  BackingResolution backing(2);
  feed(backing, BackingResolution::FRAMES_WATCHED - 1, 40);
  backing.animationPaused();
  EXPECT_EQ(feed(backing, BackingResolution::FRAMES_WATCHED - 1, 1000.0 / 60), 0);
  EXPECT_EQ(backing.ratio(), 2) << "slow frames before a pause counted after it";
  backing.animationPaused();
  feed(backing, BackingResolution::FRAMES_WATCHED, 40);
  EXPECT_DOUBLE_EQ(backing.ratio(), 1.4);
  backing.setDeviceRatio(3);
  EXPECT_EQ(backing.ratio(), 3);
  BackingResolution low(0.5);
  EXPECT_EQ(low.ratio(), 1) << "never below a canvas pixel a CSS pixel";
}

}  // namespace
}  // namespace rummy::platform
