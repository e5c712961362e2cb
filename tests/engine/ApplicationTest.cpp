// What a backend tells the engine from outside a frame: callbacks posted to it, and the one finger that
// drives the pointer.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/PrimaryTouch.h"

namespace rummy::platform {
namespace {

TEST(Application, PostedCallbacksRunInTheNextFramesNetworkStep) {
  Engine engine;
  std::vector<int> order;
  int wakes = 0;
  Subscription waking = engine.posted.subscribe([&] { ++wakes; });
  engine.post([&] {
    order.push_back(1);
    engine.post([&] { order.push_back(3); });  // posted while running: the frame after
  });
  engine.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  engine.step(1.0 / 60);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(wakes, 3) << "every post tells the backend";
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
