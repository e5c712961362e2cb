/*
 * Steps an engine without a display and checks what a frame does and when. The runner advances
 * virtual time, while asio timers on the engine's io context follow the real clock, so the two
 * must not be mixed up when a wait is bounded. The later tests cover how window size becomes
 * canvas units: the root scaler sets the reference resolution during a frame, and the canvas then
 * converts between window pixels and its own coordinates.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/UIRootScaler.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

TEST(FrameLoop, EachFrameRunsInputNetworkUpdateSequencesTweensThenDestructionInThatOrder) {
  Engine engine;
  HeadlessRunner run(engine);
  std::vector<std::string> order;
  struct Updater : Component {
    std::vector<std::string>* order = nullptr;
    void update() override {
      // Updates run in every frame; recording the second alone keeps an "update" from frame 1 out
      // of the expected list.
      if (engine().time().frameCount() == 2) order->push_back("update");
    }
  };
  struct Tapped : Component, TapHandler {
    std::vector<std::string>* order = nullptr;
    void onTap(const PointerEvent&) override { order->push_back("input"); }
  };
  Object& o = engine.createObject("o");
  o.setSize({100, 100});
  o.addComponent<Image>();
  o.addComponent<Updater>().order = &order;
  o.addComponent<Tapped>().order = &order;
  Object& doomed = engine.createObject("doomed");
  struct Destroyed : Component {
    std::vector<std::string>* order = nullptr;
    void onDestroy() override { order->push_back("destroy"); }
  };
  doomed.addComponent<Destroyed>().order = &order;
  // The press belongs to frame 1 and the release to frame 2, so the tap is completed in the frame
  // under test.
  engine.input().pointerDown({0, 0});
  run.stepFrames(1);
  // Frame 2: all five kinds of work are due.
  engine.input().pointerUp({0, 0});
  boost::asio::post(engine.io(), [&] { order.push_back("network"); });
  // 1/120 s is short enough for both the wait and the tween to be over within the one frame
  // stepped below.
  o.invoke(1.0 / 120, [&] { order.push_back("sequence"); });
  tweenMoveLocal(o, {1, 0, 0}, 1.0 / 120).onComplete([&] { order.push_back("tween"); });
  // Called before the frame starts, yet "destroy" is expected last: destruction is put off to the
  // frame's end.
  doomed.destroy();
  run.stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"input", "network", "update", "sequence", "tween", "destroy"}));
}

TEST(FrameLoop, IoWorkCompletesOnTheMainLoopAndAnIdleLoopMaySleepUntilTheNextWakeUp) {
  Engine engine;
  HeadlessRunner run(engine);
  boost::asio::steady_timer timer(engine.io(), std::chrono::milliseconds(20));
  bool fired = false;
  // A cancelled wait also calls the handler, with an error set, and must not count as fired.
  timer.async_wait([&](const boost::system::error_code& ec) { fired = !ec; });
  EXPECT_TRUE(
      run.runUntil([&] { return fired; }, 5000));  // virtual seconds bound the loop, the timer is real
  // Nothing pending and nothing moving: the loop may sleep; a running tween or a due wait keeps it awake.
  run.stepFrames(1);
  // The argument is the longest sleep the caller would accept, and with nothing due nearly all of
  // it is granted.
  EXPECT_GT(engine.idleTimeout(0.25), 0.2);
  Object& o = engine.createObject("o");
  o.invoke(0.1, [] {});
  EXPECT_NEAR(engine.idleTimeout(0.25), 0.1, 1e-6);
  tweenScale(o, {2, 2, 2}, 1);
  // The tween needs every frame, so it overrides the wait that would still have allowed 0.1 s.
  EXPECT_EQ(engine.idleTimeout(0.25), 0);
}

TEST(FrameLoop, TheRootScalerPicksTheReferenceHeightByAspect) {
  struct Case {
    int w, h;
    float height;
    bool tablet;
  };
  // The width-to-height ratios are 1.33, 1.6, 1.78, 2.22 and 1.68. The last lies between 16:10 and
  // 16:9 and must take the phone height, not the 16:10 one.
  for (Case c : {Case{2048, 1536, 1536, true}, Case{1920, 1200, 1200, false}, Case{1920, 1080, 1080, false},
                 Case{2400, 1080, 1080, false}, Case{1680, 1000, 1080, false}}) {
    Engine engine;
    HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, c.w, c.h);
    auto& scaler = engine.createObject("UIRoot").addComponent<UIRootScaler>();
    scaler.tabHeight = 1536;
    scaler.phoneHeight = 1080;
    scaler.tenXSixteenSize = 1200;
    run.stepFrames(1);
    EXPECT_EQ(scaler.isTablet(), c.tablet) << c.w << "x" << c.h;
    EXPECT_EQ(engine.canvas().referenceResolution().y, c.height) << c.w << "x" << c.h;
    EXPECT_EQ(engine.canvas().referenceResolution().x, 1920);
  }
  // A window made square later picks the tablet height.
  Engine engine;
  HeadlessRunner run(engine);
  auto& scaler = engine.createObject("UIRoot").addComponent<UIRootScaler>();
  scaler.tabHeight = 1536;
  run.stepFrames(1);
  EXPECT_EQ(engine.canvas().referenceResolution().y, scaler.phoneHeight);
  engine.canvas().setScreenSize({900, 900});
  // The scaler reacts to the new size in a frame, not inside setScreenSize, so one has to run
  // before the check.
  run.stepFrames(1);
  EXPECT_EQ(engine.canvas().referenceResolution().y, 1536);
}

TEST(FrameLoop, PointerAndObjectPositionsCoincideOnTheCanvasAtAnyWindowSize) {
  Engine engine;
  Canvas& canvas = engine.canvas();
  canvas.setScreenSize({960, 540});
  EXPECT_EQ(canvas.screenToCanvas({480, 270}), (Vec2{0, 0}));
  // Window y runs down and canvas y runs up, so the top right pixel corner becomes (+960, +540),
  // at 2 units a pixel.
  EXPECT_EQ(canvas.screenToCanvas({960, 0}), (Vec2{960, 540}));
  canvas.setScreenSize({1000, 1000});  // letterboxed above and below
  // 1000 pixels now show 1920 units across, so the right edge is still at 960 and the square
  // window shows 1920 units of height.
  Vec2 corner = canvas.screenToCanvas({1000, 500});
  EXPECT_NEAR(corner.x, 960, 1e-3);
  EXPECT_NEAR(canvas.visibleArea().height, 1920, 1e-3);
  Vec2 back = canvas.canvasToScreen(canvas.screenToCanvas({123, 456}));
  EXPECT_NEAR(back.x, 123, 1e-3);
  EXPECT_NEAR(back.y, 456, 1e-3);
}
