// The turn ring: it draws a turn from its deadline in virtual time, the same at any frame length, and
// times nothing out itself.

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/headless/HeadlessRunner.h"
#include "table/Timer.h"

namespace rummy::table {
namespace {

constexpr double LENGTH = 92.0;
// Seconds of the turn that one refresh of the ring stands for, and so the most the drawn fill may
// lag behind the clock.
constexpr double STEP = LENGTH / Timer::FILL_STEPS;

struct Ring {
  Timer* timer = nullptr;
  platform::Image* image = nullptr;
};

// The Timer sits on the panel and the image on a child, so hiding the ring's object leaves the
// Timer's own object active. The engine owns both components; the returned pointers are good only
// while it lives.
Ring buildRing(platform::Engine& engine) {
  platform::Object& panel = engine.createObject("timer");
  Ring ring;
  ring.timer = &panel.addComponent<Timer>();
  platform::Object& picture = panel.addChild("ring");
  ring.image = &picture.addComponent<platform::Image>();
  ring.image->fillMethod = platform::Image::FillMethod::Radial;
  ring.timer->setRing(*ring.image);
  return ring;
}

class TimerFrameTest : public ::testing::TestWithParam<double> {};

TEST_P(TimerFrameTest, TheRingShowsThePartOfTheTurnUsedUpAndIsFullAtTheDeadline) {
  platform::Engine engine;
  platform::HeadlessRunner runner(engine, GetParam());
  Ring ring = buildRing(engine);
  runner.runFor(0.4);
  // A turn that began 32 s before its ring is shown runs out 60 s from now.
  const double deadline = engine.time().now() + 60;
  // The fill follows from the deadline and the length alone: 60 of 92 s are left, so the ring
  // starts at 32 / 92, about 0.348, not at zero.
  ring.timer->show(deadline, LENGTH);
  EXPECT_TRUE(ring.image->object().activeSelf());
  EXPECT_NEAR(ring.image->fillAmount(), 32 / LENGTH, 1e-6);
  runner.runFor(30);
  const double now = engine.time().now();
  // Brought up to date at most a step ago.
  EXPECT_LE(ring.image->fillAmount(), 1 - (deadline - now) / LENGTH + 1e-6);
  EXPECT_GE(ring.image->fillAmount(), 1 - (deadline - now + STEP) / LENGTH - 1e-6);
  EXPECT_TRUE(ring.timer->running());
  // About 30 s are left, and the 31 s limit leaves room for a one-second frame that steps past the
  // deadline.
  EXPECT_TRUE(runner.runUntil([&] { return !ring.timer->running(); }, 31));
  EXPECT_GE(engine.time().now(), deadline);
  EXPECT_EQ(ring.image->fillAmount(), 1.0f);
  EXPECT_TRUE(ring.image->object().activeSelf()) << "a full ring stays until the table stops it";
  EXPECT_DOUBLE_EQ(ring.timer->totalSecs(), LENGTH);
  EXPECT_EQ(ring.timer->fillAt(deadline), 1.0);
  // One millisecond early gives 1 - 0.001 / 92, about 0.99999: fillAt does not round up to full
  // before the deadline.
  EXPECT_LT(ring.timer->fillAt(deadline - 1e-3), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Timer, TimerFrameTest, ::testing::Values(1.0 / 60.0, 1.0), [](const auto& info) {
  return info.param < 0.5 ? "SmoothFrames" : "OneSecondFrames";
});

TEST(TimerTest, AStoppedRingKeepsItsElapsedTimeAndAShownOneDrawsTheNewTurn) {
  platform::Engine engine;
  platform::HeadlessRunner runner(engine, 1.0 / 60.0);
  Ring ring = buildRing(engine);
  EXPECT_EQ(ring.timer->totalSecs(), 0.0) << "never shown";
  ring.timer->show(engine.time().now() + LENGTH, LENGTH);
  runner.runFor(10);
  ring.timer->stop();
  EXPECT_FALSE(ring.image->object().activeSelf());
  EXPECT_FALSE(ring.timer->running());
  // Runs past the first turn's deadline, so a stopped ring that still followed the clock would
  // show up in the checks below.
  runner.runFor(LENGTH);
  EXPECT_FALSE(ring.image->object().activeSelf());
  // The elapsed time froze at the stop, within one frame of the 10 s run.
  EXPECT_NEAR(ring.timer->totalSecs(), 10.0, 1.0 / 60.0);
  ring.timer->show(engine.time().now() + LENGTH, LENGTH);
  EXPECT_TRUE(ring.image->object().activeSelf());
  EXPECT_EQ(ring.image->fillAmount(), 0.0f);
  EXPECT_EQ(ring.timer->totalSecs(), 0.0);
}

}  // namespace
}  // namespace rummy::table
