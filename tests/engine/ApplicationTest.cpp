// What a backend tells the engine about the application: going to the background and back, callbacks
// posted from outside a frame, and the one finger that drives the pointer.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/PrimaryTouch.h"

namespace rummy::platform {
namespace {

TEST(Application, PauseIsRaisedOnceForEachChange) {
  Engine engine;
  std::vector<bool> seen;
  Subscription s = engine.applicationPaused.subscribe([&](bool paused) { seen.push_back(paused); });
  engine.setApplicationPaused(true);
  engine.setApplicationPaused(true);
  EXPECT_TRUE(engine.isApplicationPaused());
  engine.setApplicationPaused(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Application, PostedCallbacksRunInTheNextFramesNetworkStep) {
  Engine engine;
  std::vector<int> order;
  engine.post([&] {
    order.push_back(1);
    engine.post([&] { order.push_back(3); });  // posted while running: the frame after
  });
  engine.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  engine.step(1.0 / 60);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(engine.idleTimeout(1.0) > 0, true);
  EXPECT_LE(engine.idleTimeout(1.0), 0.01) << "pending callbacks keep the frames coming";
  engine.step(1.0 / 60);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PrimaryTouch, TheFirstFingerDrivesThePointerUntilItLifts) {
  PrimaryTouch touch;
  EXPECT_TRUE(touch.down(7));
  EXPECT_FALSE(touch.down(8)) << "a second finger";
  EXPECT_TRUE(touch.moves(7));
  EXPECT_FALSE(touch.moves(8));
  EXPECT_FALSE(touch.up(8));
  EXPECT_TRUE(touch.isDown());
  EXPECT_TRUE(touch.up(7));
  EXPECT_FALSE(touch.isDown());
  EXPECT_FALSE(touch.moves(7));
  EXPECT_TRUE(touch.down(8)) << "free again once the first finger lifted";
}

}  // namespace
}  // namespace rummy::platform
