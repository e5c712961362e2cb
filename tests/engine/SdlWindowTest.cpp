/*
 * Feeds made-up SDL events into a real window and looks at what reaches the engine. Events are
 * queued first and handled by the next runOnce, so each check follows a call to it; the return
 * value tells whether to go on. The sound test relies on the same stepping, since the audio device
 * appears only after a frame has been shown.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/sdl/SdlWindow.h"

using namespace rummy::platform;

// SDL's dummy video driver: a real SdlWindow with a software renderer and no display. Outside the anonymous
// namespace, as the base of the tests' classes, which have external linkage.
class SdlWindowTest : public ::testing::Test {
 protected:
  // This has to happen before a test constructs its window, because SDL reads the variable when
  // video starts. The 1 replaces a value already set.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

namespace {

// Positions are kept for presses only, so two presses give two entries in at but six in log.
struct Recorder : Component, PressHandler, TapHandler {
  std::vector<std::string> log;
  std::vector<Vec2> at;
  void onPointerDown(const PointerEvent& e) override {
    log.push_back("down");
    at.push_back(e.position);
  }
  void onPointerUp(const PointerEvent&) override { log.push_back("up"); }
  void onTap(const PointerEvent&) override { log.push_back("tap"); }
};

// SDL copies the event into its queue, so handing it the address of a parameter is enough.
void push(SDL_Event e) {
  SDL_PushEvent(&e);
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, so 0.5 is the centre at any size, unlike
// the pixels of mouseButton.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

}  // namespace

TEST_F(SdlWindowTest, MouseAndOneFingerDriveThePointerAndEscapeIsTheBackKey) {
  Engine engine;
  SdlWindowOptions options;
  options.width = 960;
  options.height = 540;
  options.audio = false;
  SdlWindow window(engine, options);
  ASSERT_TRUE(window.isOpen());
  EXPECT_EQ(engine.canvas().screenSize(), (Vec2{960, 540}));
  Object& target = engine.createObject("target");
  target.setSize({400, 400});
  target.addComponent<Image>();
  auto& recorder = target.addComponent<Recorder>();

  push(mouseButton(SDL_MOUSEBUTTONDOWN, 480, 270));  // the window's centre: canvas origin
  push(mouseButton(SDL_MOUSEBUTTONUP, 480, 270));
  window.runOnce(0);
  // Two fingers: only the first is the pointer.
  push(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  // 0.9 of the width is 768 canvas units right of the centre, while the target reaches only 200.
  // Had this finger taken over the pointer, the second tap would be missing from the log.
  push(finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
  push(finger(SDL_FINGERUP, 2, 0.9f, 0.9f));
  push(finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
  window.runOnce(0);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"down", "up", "tap", "down", "up", "tap"}));
  ASSERT_EQ(recorder.at.size(), 2u);
  EXPECT_NEAR(recorder.at[0].x, 0, 2);
  EXPECT_NEAR(recorder.at[0].y, 0, 2);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  push(key);
  window.runOnce(0);
  EXPECT_TRUE(engine.input().backKeyDown());
  window.runOnce(0);
  // No key release was pushed: the back key counts as down for one frame only.
  EXPECT_FALSE(engine.input().backKeyDown());
  EXPECT_GE(engine.framesDrawn(), 1u);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(window.runOnce(0));
}

TEST_F(SdlWindowTest, TheAudioDeviceOpensOnceTheFirstFrameIsShownAndASoundBeforeThatIsNotHeard) {
  // Set before the window exists, and removed at the end so that later tests in this process do
  // not inherit it.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Engine engine;
  SdlWindow window(engine);
  ASSERT_TRUE(window.isOpen());
  auto click = std::make_shared<AudioClip>();
  click->samples.assign(441, 1000);
  engine.audio().play(engine.audio().newVoice(), click, 1);  // before any frame: dropped
  EXPECT_EQ(engine.audio().sink(), nullptr);
  window.runOnce(0);
  ASSERT_GE(engine.framesDrawn(), 1u);
  // The device opens in the second runOnce, so opening it cannot delay the first picture.
  EXPECT_EQ(engine.audio().sink(), nullptr);  // the frame is shown first
  window.runOnce(0);
  ASSERT_NE(engine.audio().sink(), nullptr);
  engine.audio().play(engine.audio().newVoice(), click, 1);
  window.runOnce(0);
  unsetenv("SDL_AUDIODRIVER");
}
