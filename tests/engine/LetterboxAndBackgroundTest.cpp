// The letterbox (drawing and taps clipped to the reference canvas) and the application in the background
// (the game's clock stands still while away; coming back continues where it was).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

struct RgbPixel {
  int r, g, b;
  bool operator==(const RgbPixel&) const = default;
};

RgbPixel pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

// A red button whose centre sits `y` canvas units above the origin.
Object& parkedButton(Engine& engine, float y, int& clicks) {
  Object& button = engine.createObject("OK");
  button.setLocalPosition({0, y, 0});
  button.setSize({400, 160});
  button.addComponent<Image>().color = Color::rgba8(255, 0, 0);
  button.addComponent<Button>().onClick.add([&clicks] { ++clicks; });
  return button;
}

// Counts the frames in which it ran and its own steps.
class Ticker : public Component {
 public:
  int updates = 0;
  int steps = 0;
  void start() override { startSequence(run()); }
  void update() override { ++updates; }

 private:
  Sequence run() {
    while (true) {
      co_await wait(1.0);
      ++steps;
    }
  }
};

}  // namespace

// A window taller or wider than 16:9 shows the canvas between black bands; a dialog parked just above
// the canvas (as the hidden dialogs are) neither shows in the band nor takes its taps.
TEST(Letterbox, BandsShowNothingAndTakeNoTaps) {
  struct Case {
    const char* name;
    int width, height;
    Vec2 parked;     // canvas units, outside the reference area but inside the window
    Vec2 bandPixel;  // window pixels inside a band, on the parked button
  } cases[] = {
      {"taller", 720, 720, {0, 700}, {360, 100}},    // bands above and below
      {"wider", 1600, 600, {1100, 0}, {1411, 300}},  // bands left and right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.clearColor = Color::rgba8(0, 80, 0);
    HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, c.width, c.height);
    int clicks = 0;
    Object& button = parkedButton(engine, 0, clicks);
    button.setLocalPosition({c.parked.x, c.parked.y, 0});
    run.stepFrames(1);
    ASSERT_FALSE(engine.canvas().referenceArea().contains(c.parked));
    ASSERT_TRUE(engine.canvas().visibleArea().contains(c.parked)) << "the band shows this point";

    auto pixels = run.renderPixels();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixelAt(pixels, c.width, static_cast<int>(c.bandPixel.x), static_cast<int>(c.bandPixel.y)),
              (RgbPixel{0, 0, 0}))
        << "the band is black, the parked button is not drawn";
    EXPECT_EQ(pixelAt(pixels, c.width, c.width / 2, c.height / 2), (RgbPixel{0, 80, 0})) << "the canvas";
    run.tap(c.parked);
    EXPECT_EQ(clicks, 0) << "a tap in the band reaches nothing";

    // Moved onto the canvas, the same button shows and takes the tap.
    button.setLocalPosition({0, 0, 0});
    run.tap({0, 0});
    EXPECT_EQ(clicks, 1);
    pixels = run.renderPixels();
    EXPECT_EQ(pixelAt(pixels, c.width, c.width / 2, c.height / 2), (RgbPixel{255, 0, 0}));
  }
}

TEST(Letterbox, AWindowOfTheCanvasShapeHasNoBands) {
  Engine engine;
  HeadlessRunner run(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 1280, 720);
  EXPECT_EQ(engine.canvas().referencePixels(), (PixelRect{0, 0, 1280, 720}));
  HeadlessRunner tall(engine, HeadlessRunner::DEFAULT_FRAME_TIME, 720, 720);
  EXPECT_EQ(engine.canvas().referencePixels(), (PixelRect{0, 158, 720, 405}));
}

// Away, no update, sequence step, tween or clock advances and input waits; back, everything continues
// from where it stood, and the listener hears both changes once with the absence's real length.
TEST(Background, TheGameClockStandsStillWhileAway) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& o = engine.createObject("ticker");
  auto& ticker = o.addComponent<Ticker>();
  tweenMoveLocal(o, {1000, 0, 0}, 10.0);
  int clicks = 0;
  parkedButton(engine, 0, clicks);
  std::vector<std::string> heard;
  auto listening = engine.pauseChanged.subscribe([&](bool paused) {
    heard.push_back(paused ? "away" : "back after " + std::to_string(std::lround(engine.secondsAway())));
  });

  run.runFor(2.5);
  const double clock = engine.time().now();
  const int updates = ticker.updates, steps = ticker.steps;
  const float x = o.localPosition().x;
  EXPECT_EQ(steps, 2);

  run.goToBackground();
  run.goToBackground();  // a repeated report changes nothing
  engine.input().pointerDown({0, 0});
  engine.input().pointerUp({0, 0});
  run.runFor(120);
  EXPECT_EQ(engine.time().now(), clock);
  EXPECT_EQ(ticker.updates, updates);
  EXPECT_EQ(ticker.steps, steps);
  EXPECT_EQ(o.localPosition().x, x);
  EXPECT_EQ(clicks, 0) << "input waits for the return";
  EXPECT_GT(engine.idleTimeout(0.25), 0) << "an idle window sleeps while away";

  run.returnFromBackground();
  run.returnFromBackground();
  EXPECT_EQ(heard, (std::vector<std::string>{"away", "back after 120"}));
  run.stepFrames(1);
  EXPECT_EQ(clicks, 1) << "the tap made while away arrives on return";
  // The next step comes 0.5 s of game time after the absence began, as if there had been none.
  ASSERT_TRUE(run.runUntil([&] { return ticker.steps == 3; }, 1.0));
  EXPECT_NEAR(engine.time().now(), 3.0, 1.0 / 60 + 1e-9);
  EXPECT_GT(o.localPosition().x, x);
}
