#pragma once
// The browser backend's page: the engine's frame loop on requestAnimationFrame (a timer while nothing
// moves, so an idle table costs nothing), the canvas kept at the device's pixel ratio (lower once frames
// come too slowly: BackingResolution), touch and mouse as
// the one pointer (the first finger drives it, aimed at the nearest target a fingertip reaches: TouchAim;
// multi-touch off), Escape and the browser's back button as the back key, and the page hidden (a phone
// locked, another tab) as the application going to the background; typing goes through PageTextInput.
// Built on emscripten's html5.h; the drawing and the sound are CanvasRenderer and WebAudioSink.
//
//   auto* engine = new Engine;                // both live as long as the page: main() returns at once
//   auto* page = new WebPage(*engine);
//   engine->scenes().loadScene("TitleScene");
//   page->start();

#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/PrimaryTouch.h"
#include "platform/web/BackingResolution.h"

namespace rummy::platform {

class CanvasRenderer;
class PageTextInput;
class WebAudioSink;

struct WebPageOptions {
  std::string canvas = "#canvas";  // the canvas element's selector
  double maxFrameTime = 0.5;       // a longer gap (a busy tab) counts as this much
  double timeScale = 1;            // virtual seconds per real second
};

class WebPage {
 public:
  explicit WebPage(Engine& engine, WebPageOptions options = {});
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Runs the first frame and keeps frames coming while the page is shown.
  void start();

  // The object at `path` (Engine::find) as the page shows it, in JSON: the scene's name, whether it was
  // found and is active, its centre and size in CSS pixels, its children's names, and for a text its
  // string and em size in CSS pixels. The page's script reads
  // it as RummyWeb.inspect(path) (automation and the browser test).
  std::string inspect(std::string_view path) const;
  // The browser's back button was pressed.
  void onBrowserBack();

 private:
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* event, void* self);
  static EM_BOOL onAnimationFrame(double time, void* self);
  static void onTimeout(void* self);

  void setHidden(bool hidden);
  void frame(double nowMs);
  void schedule();
  // Input arrived: the next frame comes now rather than when the idle wait ends.
  void wake();
  void updateScreenSize();
  Vec2 toCanvas(double cssX, double cssY) const;
  Vec2 screenToCss(Vec2 pixel) const;
  float cssToCanvasUnits(double cssPixels) const;

  Engine& mEngine;
  WebPageOptions mOptions;
  std::unique_ptr<CanvasRenderer> mRenderer;
  std::unique_ptr<WebAudioSink> mAudio;
  std::unique_ptr<PageTextInput> mTextInput;
  PrimaryTouch mTouch;
  Vec2 mTouchOffset{};   // from the finger to where its touch was aimed (TouchAim)
  Subscription mPosted;  // answers from the network come without input: they wake the page too
  bool mMouseDown = false;
  bool mHidden = false;
  bool mFrameRequested = false;
  bool mAnimating = false;  // the frame requested follows one that asked for it at once
  BackingResolution mBacking;
  double mDeviceRatio = 0;
  long mTimeout = 0;  // the idle wait's timer, 0 when none
  double mLastFrameMs = -1;
  double mAwaySinceMs = 0;
  double mCssWidth = 1, mCssHeight = 1;
};

}  // namespace rummy::platform
