/*
 * Drives an engine without a window. Scripted input, waiting and background stays all advance
 * through stepFrames(), which moves the runner's clock and the engine by the same frame time.
 * Drawing is separate: it leaves the clock alone and creates its SDL surface and renderer at the
 * first picture.
 */
#include "platform/headless/HeadlessRunner.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/sdl/PngFile.h"
#include "platform/sdl/SdlDrawing.h"

namespace rummy::platform {

// A zero or negative frame time falls back to the default; with it the clock would never advance
// and runFor() would not end.
HeadlessRunner::HeadlessRunner(Engine& engine, double frameTime, int width, int height)
    : mEngine(engine),
      mFrameTime(frameTime > 0 ? frameTime : DEFAULT_FRAME_TIME),
      mWidth(width),
      mHeight(height) {
  mEngine.canvas().setScreenSize({static_cast<float>(width), static_cast<float>(height)});
}

HeadlessRunner::~HeadlessRunner() {
  // Released in reverse order of creation, since the drawing uses the renderer and the renderer
  // draws into the surface.
  mDrawing.reset();
  if (mRenderer) SDL_DestroyRenderer(mRenderer);
  if (mSurface) SDL_FreeSurface(mSurface);
}

void HeadlessRunner::stepFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    mWallTime += mFrameTime;
    mEngine.step(mFrameTime);
  }
}

void HeadlessRunner::runFor(double seconds) {
  // The small margin absorbs rounding: sixty additions of 1/60 may land just short of 1.0, and a
  // 61st frame would be stepped.
  double until = mWallTime + seconds - 1e-9;
  while (mWallTime < until) stepFrames(1);
}

bool HeadlessRunner::runUntil(const std::function<bool()>& done, double maxSeconds) {
  double until = mWallTime + maxSeconds;
  // The condition is tested before the time, so it also counts when it comes true in the very last
  // frame or already holds with `maxSeconds` at 0.
  while (!done()) {
    if (mWallTime >= until) return false;
    stepFrames(1);
  }
  return true;
}

void HeadlessRunner::goToBackground() {
  // A repeated call must not move the start of the absence.
  if (mEngine.inBackground()) return;
  mAwaySince = mWallTime;
  mEngine.enterBackground();
}

void HeadlessRunner::returnFromBackground() {
  if (!mEngine.inBackground()) return;
  mEngine.returnFromBackground(mWallTime - mAwaySince);
}

void HeadlessRunner::stayInBackground(double seconds) {
  goToBackground();
  runFor(seconds);
  returnFromBackground();
}

void HeadlessRunner::pointerDown(Vec2 p) {
  mEngine.input().pointerDown(p);
  stepFrames(1);
}

void HeadlessRunner::pointerMove(Vec2 p) {
  mEngine.input().pointerMove(p);
  stepFrames(1);
}

void HeadlessRunner::pointerUp(Vec2 p) {
  mEngine.input().pointerUp(p);
  stepFrames(1);
}

void HeadlessRunner::tap(Vec2 p) {
  pointerDown(p);
  pointerUp(p);
}

void HeadlessRunner::drag(Vec2 from, Vec2 to, int steps) {
  pointerDown(from);
  // At least one step, which avoids dividing by zero; the last step has t = 1, so the pointer
  // reaches `to` before the release.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    pointerMove(from + (to - from) * t);
  }
  pointerUp(to);
}

void HeadlessRunner::pressBack() {
  mEngine.input().backKey();
  stepFrames(1);
}

bool HeadlessRunner::ensureSurface() {
  if (mRenderer) return true;
  mSurface = SDL_CreateRGBSurfaceWithFormat(0, mWidth, mHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!mSurface) {
    logError(std::string("cannot make a drawing surface: ") + SDL_GetError());
    return false;
  }
  mRenderer = SDL_CreateSoftwareRenderer(mSurface);
  if (!mRenderer) {
    logError(std::string("cannot make the software renderer: ") + SDL_GetError());
    return false;
  }
  mDrawing = std::make_unique<SdlDrawing>(mRenderer);
  return true;
}

std::vector<std::uint8_t> HeadlessRunner::renderPixels() {
  if (!ensureSurface()) return {};
  // Set again because the canvas size may have changed since construction, while the surface keeps
  // the runner's size.
  mEngine.canvas().setScreenSize({static_cast<float>(mWidth), static_cast<float>(mHeight)});
  mEngine.layoutNow();
  DrawList list;
  mEngine.buildDrawList(list);
  mDrawing->render(list);
  // SDL may batch draw commands; they must reach the surface before its pixels are read.
  SDL_RenderFlush(mRenderer);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(mWidth) * mHeight * 4);
  SDL_LockSurface(mSurface);
  // Surface rows may be padded, hence its own pitch; the output is packed at width * 4 bytes.
  SDL_ConvertPixels(mWidth, mHeight, SDL_PIXELFORMAT_ARGB8888, mSurface->pixels, mSurface->pitch,
                    SDL_PIXELFORMAT_RGBA32, pixels.data(), mWidth * 4);
  SDL_UnlockSurface(mSurface);
  return pixels;
}

bool HeadlessRunner::screenshot(const std::string& path) {
  std::vector<std::uint8_t> pixels = renderPixels();
  if (pixels.empty()) return false;
  return writePng(path, mWidth, mHeight, pixels);
}

}  // namespace rummy::platform
