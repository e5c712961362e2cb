// The turn ring: a deadline in virtual time, the same at any frame length.

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/headless/HeadlessRunner.h"
#include "table/Timer.h"

namespace rummy::table {
namespace {

struct Ring {
  Timer* timer = nullptr;
  platform::Image* image = nullptr;
};

Ring buildRing(platform::Engine& engine) {
  platform::Object& panel = engine.createObject("timer");
  Ring ring;
  ring.timer = &panel.addComponent<Timer>();
  platform::Object& picture = panel.addChild("ring");
  ring.image = &picture.addComponent<platform::Image>();
  ring.image->fillMethod = platform::Image::FillMethod::Radial;
  ring.timer->timerImage = ring.image;
  ring.timer->mId = 3;
  return ring;
}

// Starts a ring 0.4 s in and reports the instant of its time-out, stepping the clock by `frame`.
double timeOutInstant(double frame, float* fillAtHalf = nullptr) {
  platform::Engine engine;
  platform::HeadlessRunner runner(engine, frame);
  Ring ring = buildRing(engine);
  runner.runFor(0.4);
  ring.timer->start();
  const double start = engine.time().now();
  std::optional<double> firedAt;
  auto subscription = Timer::mTimedOut.subscribe([&](int id) {
    EXPECT_EQ(id, 3);
    firedAt = engine.time().now();
  });
  runner.runFor(Timer::RING_SECONDS / 2);
  if (fillAtHalf) *fillAtHalf = ring.image->fillAmount();
  EXPECT_TRUE(runner.runUntil([&] { return firedAt.has_value(); }, Timer::RING_SECONDS));
  EXPECT_FALSE(ring.timer->coolingDown);
  EXPECT_NEAR(ring.timer->totalSecs(), Timer::RING_SECONDS, 1e-9);
  return firedAt.value_or(-1) - start;
}

TEST(TimerTest, TheTimeOutComesAtTheDeadlineWhateverTheFrameLength) {
  float fillAtHalf = 0;
  const double smooth = timeOutInstant(1.0 / 60.0, &fillAtHalf);
  const double coarse = timeOutInstant(1.0);
  EXPECT_NEAR(smooth, Timer::RING_SECONDS, 1e-9);
  EXPECT_DOUBLE_EQ(smooth, coarse);
  EXPECT_NEAR(Timer::RING_SECONDS, 92.0, 0.1);
  // The ring draws the part of the span used up.
  EXPECT_NEAR(fillAtHalf, 0.5, 0.02);
}

TEST(TimerTest, AStoppedRingRaisesNothingAndKeepsItsElapsedTime) {
  platform::Engine engine;
  platform::HeadlessRunner runner(engine, 1.0 / 60.0);
  Ring ring = buildRing(engine);
  int timeOuts = 0;
  auto subscription = Timer::mTimedOut.subscribe([&](int) { ++timeOuts; });
  ring.timer->start();
  runner.runFor(10);
  ring.timer->stop();
  EXPECT_FALSE(ring.image->object().activeSelf());
  runner.runFor(Timer::RING_SECONDS);
  EXPECT_EQ(timeOuts, 0);
  EXPECT_NEAR(ring.timer->totalSecs(), 10.0, 1.0 / 60.0);
  // A restart begins a whole new span.
  ring.timer->start();
  EXPECT_EQ(ring.image->fillAmount(), 0.0f);
  EXPECT_TRUE(runner.runUntil([&] { return timeOuts == 1; }, Timer::RING_SECONDS + 1));
}

}  // namespace
}  // namespace rummy::table
