#pragma once
// The desktop backend: a resizable, high-DPI aware SDL window with a GPU renderer when there is a GPU
// (SDL's software renderer otherwise, see RendererChoice.h), mouse and touch as one pointer, Escape as the
// back key, SDL audio, and a frame loop that sleeps while nothing changes or moves. The audio device opens
// once the first frame is shown (finding it can take a while); sounds asked for before then are not heard.

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/PrimaryTouch.h"
#include "platform/sdl/RendererChoice.h"

namespace rummy::platform {

class SdlDrawing;
class SdlAudioSink;
struct PresentingRendererHolder;

struct SdlWindowOptions {
  std::string title = "Rummy";
  int width = 1280;  // window points
  int height = 720;
  RendererChoice renderer = RendererChoice::Automatic;
  bool audio = true;
  double maxFrameTime = 0.25;  // a longer pause (a dragged window) counts as this much
  // The window acts as minimised from this second of the game's clock for `absenceSeconds` real seconds.
  std::optional<double> absenceAt;
  double absenceSeconds = 0;
};

class SdlWindow {
 public:
  explicit SdlWindow(Engine& engine, SdlWindowOptions options = {});
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // False when SDL could not make a window (the error was logged).
  bool isOpen() const { return mWindow != nullptr; }
  const std::string& rendererName() const { return mRendererName; }
  // Window pixels painted so far, over all frames.
  double paintedPixels() const;

  // Runs frames until the window is closed or `requestQuit`; returns 0, or 1 when no window opened.
  int run();
  // Handles pending events and runs one frame (waiting up to `maxWait` s for an event when idle).
  bool runOnce(double maxWait);
  void requestQuit() { mQuit = true; }
  // Writes the last presented frame as PNG (reads the window's pixels back).
  bool saveScreenshot(const std::string& path);

 private:
  void handle(const SDL_Event& e);
  void updateScreenSize();
  void openAudio();
  void goToBackground();
  void comeBack();
  // Goes away or comes back as `SdlWindowOptions::absenceAt` asks.
  void followAbsencePlan();
  Vec2 toCanvas(float windowX, float windowY) const;

  Engine& mEngine;
  SdlWindowOptions mOptions;
  SDL_Window* mWindow = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  std::unique_ptr<SdlDrawing> mDrawing;
  std::unique_ptr<PresentingRendererHolder> mPresenter;
  std::unique_ptr<SdlAudioSink> mAudio;
  std::string mRendererName;
  bool mVsync = false;
  bool mAudioTried = false;
  bool mQuit = false;
  PrimaryTouch mTouch;
  Uint64 mLastTick = 0;
  Uint64 mAwaySince = 0;
  bool mPlannedAbsenceTaken = false;
  bool mInPlannedAbsence = false;
};

}  // namespace rummy::platform
