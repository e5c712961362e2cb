#pragma once
// The headless backend: a virtual clock that steps a fixed frame time (1/60 s unless told otherwise) as
// fast as the CPU allows, pointer input scripted at canvas coordinates, and PNG pictures of any frame drawn
// by the same drawing code as the window (SDL's software renderer on a surface). No window, no audio.
//
//   Engine engine;
//   HeadlessRunner run(engine);
//   engine.scenes().loadScene("GameScene4P");
//   run.runFor(3.5);                       // 210 frames of 1/60 s
//   run.drag({-200, -400}, {0, -100});     // press, move in steps, release
//   run.tap({860, 480});
//   run.screenshot("table.png");
//   run.stayInBackground(120);             // minimised for 120 s: the game's clock stands still
//
// The runner keeps its own clock of the frames it stepped (the wall clock of a real window), which
// goes on while the application is in the background; `runFor` and `runUntil` count that clock.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace rummy::platform {

class SdlDrawing;

class HeadlessRunner {
 public:
  static constexpr double DEFAULT_FRAME_TIME = 1.0 / 60.0;

  explicit HeadlessRunner(Engine& engine, double frameTime = DEFAULT_FRAME_TIME, int width = 1280,
                          int height = 720);
  ~HeadlessRunner();
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  double frameTime() const { return mFrameTime; }
  // Seconds of frames this runner stepped, absences included.
  double wallTime() const { return mWallTime; }
  void stepFrames(int frames);
  // Steps frames until at least `seconds` of the runner's clock have passed.
  void runFor(double seconds);
  // Steps until `done` holds (true) or `maxSeconds` of the runner's clock passed (false).
  bool runUntil(const std::function<bool()>& done, double maxSeconds);

  // The application goes to the background (a minimised window) and comes back; the absence is the
  // runner's clock in between.
  void goToBackground();
  void returnFromBackground();
  // Goes away, steps frames for `seconds` and comes back.
  void stayInBackground(double seconds);

  // Scripted input in canvas units; each is routed in the next frame, and these step one frame each.
  void pointerDown(Vec2 p);
  void pointerMove(Vec2 p);
  void pointerUp(Vec2 p);
  void tap(Vec2 p);
  // Press at `from`, `steps` moves to `to` (one frame each), release at `to`.
  void drag(Vec2 from, Vec2 to, int steps = 8);
  void pressBack();

  // Draws the current frame at the runner's size and writes it as PNG; false (logged) on failure.
  bool screenshot(const std::string& path);
  // The current frame's pixels, RGBA8, rows top to bottom.
  std::vector<std::uint8_t> renderPixels();
  int width() const { return mWidth; }
  int height() const { return mHeight; }

 private:
  bool ensureSurface();

  Engine& mEngine;
  double mFrameTime;
  double mWallTime = 0;
  double mAwaySince = 0;
  int mWidth, mHeight;
  SDL_Surface* mSurface = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  std::unique_ptr<SdlDrawing> mDrawing;
};

}  // namespace rummy::platform
