/*
 * Drives the engine from browser events and keeps the canvas matched to its element. Input
 * callbacks convert CSS pixels to canvas units, feed the engine's input router and call wake(),
 * which requests an animation frame; frame() steps the engine and schedule() then picks another
 * frame or an idle timer. Three flags hold this together: mFrameRequested and mTimeout keep a
 * second request or timer from being started, and mHidden swaps frames for timers. The exported C
 * functions reach the page through currentPage.
 */
#include "platform/web/WebPage.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/Text.h"
#include "platform/web/CanvasRenderer.h"
#include "platform/web/PageFallbackFonts.h"
#include "platform/web/PageTextInput.h"
#include "platform/web/TouchAim.h"
#include "platform/web/WebAudioSink.h"

namespace rummy::platform {

namespace {

// Longest idle wait in real seconds; schedule() converts it to the engine's virtual time.
constexpr double MAX_IDLE_WAIT = 0.25;
// Half a fingertip, in CSS pixels: how far a touch that hits nothing looks for a target (TouchAim.h).
constexpr double FINGER_REACH = 16;
// A fingertip, in CSS pixels: what a target must measure both ways to be touched surely.
constexpr double FINGERTIP = 44;

// A finger is among the page's pointers (a phone, a tablet; not a laptop's touchpad).
EM_JS(int, web_touch_screen, (),
      { return (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches) ? 1 : 0; });

// The browser's back button: one history entry of our own is kept on top, and leaving it is the back
// key (the entry is put back, so the page itself is never left by it).
EM_JS(void, web_watch_back_button, (), {
  if (!window.history || !window.history.pushState) return;
  window.history.pushState({rummy : true}, "");
  window.addEventListener(
      'popstate', function() {
        // By the time popstate fires the browser has already left our entry, so a new one must go
        // on top or the next press would leave the page.
        window.history.pushState({rummy : true}, "");
        Module._rummy_web_back();
      });
});

// Every frame's cost and whether it drew, for the page's figures (RummyWeb.stats).
EM_JS(void, web_frame_done, (double milliseconds, int drew),
      { RummyWeb.stats.frameDone(milliseconds, drew != 0); });

// The exported functions at the end get no user pointer from the script, so they find the page
// here; null while no page exists.
WebPage* currentPage = nullptr;

}  // namespace

// The callbacks below receive `this` as their user pointer, so the page must stay at one address;
// the deleted copy operations keep it there.
WebPage::WebPage(Engine& engine, WebPageOptions options) : mEngine(engine), mOptions(std::move(options)) {
  mRenderer = std::make_unique<CanvasRenderer>(mEngine.canvas(), mOptions.canvas);
  mEngine.setRenderer(mRenderer.get());
  mAudio = std::make_unique<WebAudioSink>();
  if (mAudio->isAvailable()) mEngine.audio().setSink(mAudio.get());
  mTextInput = std::make_unique<PageTextInput>(
      mEngine, [this] { wake(); }, [this](Vec2 pixel) { return screenToCss(pixel); });

  const char* canvas = mOptions.canvas.c_str();
  emscripten_set_touchstart_callback(canvas, this, true, onTouch);
  emscripten_set_touchmove_callback(canvas, this, true, onTouch);
  emscripten_set_touchend_callback(canvas, this, true, onTouch);
  emscripten_set_touchcancel_callback(canvas, this, true, onTouch);
  emscripten_set_mousedown_callback(canvas, this, true, onMouse);
  // Moves and the release are watched on the whole document, so a drag that leaves the canvas ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, onKey);
  emscripten_set_visibilitychange_callback(this, true, onVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onResize);
  mPosted = mEngine.posted.subscribe([this] { wake(); });
  currentPage = this;
  web_watch_back_button();
  PageFallbackFonts::fetchWhenNeeded(mEngine);
  // Needs the renderer created above, which it invalidates, and gives the canvas its first real
  // size before a frame is drawn.
  updateScreenSize();
}

WebPage::~WebPage() {
  if (currentPage == this) currentPage = nullptr;
  // This drops the listeners registered through html5.h as a whole, not just the ones this page
  // added.
  emscripten_html5_remove_all_event_listeners();
  if (mTimeout) emscripten_clear_timeout(mTimeout);
  // The engine outlives these members, so it must let go of the renderer and the sink before they
  // are destroyed; one that somebody else has set since is left in place.
  if (mEngine.renderer() == mRenderer.get()) mEngine.setRenderer(nullptr);
  if (mAudio && mEngine.audio().sink() == mAudio.get()) mEngine.audio().setSink(nullptr);
}

// A page may be opened in a background tab, and no change event would report that, so the state is
// asked for first. If it is hidden, setHidden() starts the timer and wake() does nothing.
void WebPage::start() {
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
    setHidden(visibility.hidden);
  wake();
}

void WebPage::updateScreenSize() {
  double width = 0, height = 0;
  emscripten_get_element_css_size(mOptions.canvas.c_str(), &width, &height);
  // At least 1, because the conversions between CSS pixels and screen pixels divide by these.
  mCssWidth = std::max(width, 1.0);
  mCssHeight = std::max(height, 1.0);
  const double device = std::max(emscripten_get_device_pixel_ratio(), 1.0);
  // The stored ratio starts at 0 and a device's counts as at least 1, so the first call always
  // gets in. Later calls, from a resize or from a resolution change in frame(), pass the ratio on
  // only when it differs.
  if (device != mDeviceRatio) {
    mDeviceRatio = device;
    mBacking.setDeviceRatio(device);
  }
  const double ratio = mBacking.ratio();
  // An element 390 CSS pixels wide at a ratio of 3 gets 1170 canvas pixels; a fingertip of 44 CSS
  // pixels is then 44 * 1170 / 390 = 132 of them.
  const int pixelsWide = std::max(1, static_cast<int>(std::lround(mCssWidth * ratio)));
  const int pixelsHigh = std::max(1, static_cast<int>(std::lround(mCssHeight * ratio)));
  emscripten_set_canvas_element_size(mOptions.canvas.c_str(), pixelsWide, pixelsHigh);
  // Setting a canvas element's size clears it, even when the size is the same, so the picture has
  // to be drawn anew.
  mRenderer->invalidate();
  mEngine.canvas().setScreenSize({static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)});
  mEngine.canvas().setFingertipPixels(
      web_touch_screen() ? static_cast<float>(FINGERTIP * pixelsWide / mCssWidth) : 0);
  mEngine.requestRedraw();
}

// With 1170 screen pixels over 390 CSS pixels and a scale of 1.5, 16 CSS pixels are 48 screen
// pixels, or 32 units. Without a usable scale the result is 0, which makes TouchAim::aim() leave
// the point alone.
float WebPage::cssToCanvasUnits(double cssPixels) const {
  const double pixelsPerUnit = mEngine.canvas().scale();
  if (pixelsPerUnit <= 0) return 0;
  return static_cast<float>(cssPixels * mEngine.canvas().screenSize().x / mCssWidth / pixelsPerUnit);
}

Vec2 WebPage::screenToCss(Vec2 pixel) const {
  const Vec2 screen = mEngine.canvas().screenSize();
  return {static_cast<float>(pixel.x * mCssWidth / std::max(screen.x, 1.0f)),
          static_cast<float>(pixel.y * mCssHeight / std::max(screen.y, 1.0f))};
}

Vec2 WebPage::toCanvas(double cssX, double cssY) const {
  Vec2 screen = mEngine.canvas().screenSize();
  return mEngine.canvas().screenToCanvas(
      {static_cast<float>(cssX * screen.x / mCssWidth), static_cast<float>(cssY * screen.y / mCssHeight)});
}

EM_BOOL WebPage::onTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  auto& page = *static_cast<WebPage*>(self);
  InputRouter& input = page.mEngine.input();
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    // The event lists the fingers still on the screen as well; only those that changed caused it.
    if (!touch.isChanged) continue;
    const Vec2 finger = page.toCanvas(touch.targetX, touch.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (!page.mTouch.down(touch.identifier)) continue;
      // The whole gesture keeps the aim's offset, so a drag does not jump.
      const Vec2 aimed = TouchAim::aim(input, finger, page.cssToCanvasUnits(FINGER_REACH));
      page.mTouchOffset = aimed - finger;
      input.pointerDown(aimed);
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      if (page.mTouch.moves(touch.identifier)) input.pointerMove(finger + page.mTouchOffset);
    } else if (page.mTouch.up(touch.identifier)) {
      // A cancelled touch also releases the pointer, so that no press stays held, but only a real
      // end counts as a tap for text input.
      const Vec2 p = finger + page.mTouchOffset;
      input.pointerUp(p);
      if (type == EMSCRIPTEN_EVENT_TOUCHEND) page.mTextInput->tapEnded(p);
    }
  }
  page.wake();
  // Handled: the browser neither scrolls, zooms nor sends the same touch again as mouse events.
  return EM_TRUE;
}

// Follows one left-button press from the canvas to its release. Events outside such a press return
// EM_FALSE and stay with the browser; a press is also refused while a finger is down, since both
// would drive the same pointer.
EM_BOOL WebPage::onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  auto& page = *static_cast<WebPage*>(self);
  InputRouter& input = page.mEngine.input();
  Vec2 p = page.toCanvas(event->targetX, event->targetY);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (event->button != 0 || page.mMouseDown || page.mTouch.isDown()) return EM_FALSE;
    page.mMouseDown = true;
    input.pointerDown(p);
  } else if (!page.mMouseDown) {
    return EM_FALSE;
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    input.pointerMove(p);
  } else if (event->button == 0) {
    page.mMouseDown = false;
    input.pointerUp(p);
    page.mTextInput->tapEnded(p);
  }
  page.wake();
  return EM_TRUE;
}

EM_BOOL WebPage::onKey(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto& page = *static_cast<WebPage*>(self);
  // A held key repeats its keydown; only the first may count, or one long press would go back
  // several times.
  if (event->repeat || std::string_view(event->key) != "Escape") return EM_FALSE;
  page.mEngine.input().backKey();
  page.wake();
  return EM_TRUE;
}

void WebPage::onBrowserBack() {
  mEngine.input().backKey();
  wake();
}

EM_BOOL WebPage::onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
  static_cast<WebPage*>(self)->setHidden(event->hidden);
  return EM_FALSE;
}

void WebPage::setHidden(bool hidden) {
  // Compared with the engine's own state, so a repeated report, say from start() and then from an
  // event, does not enter or leave the background twice.
  if (hidden == mEngine.inBackground()) return;
  mHidden = hidden;
  if (hidden) {
    mAwaySinceMs = emscripten_get_now();
    if (mAudio) mAudio->stopAll();
    mEngine.enterBackground();
    // mHidden is already set, so this picks the timer. If an idle timer is still pending it is
    // kept, and onTimeout() sees the new state when it fires.
    schedule();
  } else {
    mEngine.returnFromBackground((emscripten_get_now() - mAwaySinceMs) / 1000.0);
    // The absence is not frame time: the first frame back is a short one.
    mLastFrameMs = -1;
    wake();
  }
}

EM_BOOL WebPage::onResize(int, const EmscriptenUiEvent*, void* self) {
  auto& page = *static_cast<WebPage*>(self);
  page.updateScreenSize();
  page.wake();
  return EM_FALSE;
}

EM_BOOL WebPage::onAnimationFrame(double time, void* self) {
  auto& page = *static_cast<WebPage*>(self);
  // Cleared before the frame runs: otherwise wake() and schedule() would take this frame for one
  // still to come and the loop would stop.
  page.mFrameRequested = false;
  if (!page.mHidden) page.frame(time);
  return EM_FALSE;  // one frame per request: schedule() asks again
}

void WebPage::onTimeout(void* self) {
  auto& page = *static_cast<WebPage*>(self);
  // The timer has fired, so its id is dropped first; schedule() returns at once while one is set.
  page.mTimeout = 0;
  if (page.mHidden) {
    // Only the network steps in the background (Engine::step); animation frames stop in a hidden page.
    page.mEngine.step(0);
    page.schedule();
  } else {
    page.wake();
  }
}

void WebPage::frame(double nowMs) {
  // The first frame, and the first after an absence, has no predecessor and counts as 1/60 s.
  const double dt = mLastFrameMs < 0 ? 1.0 / 60.0 : (nowMs - mLastFrameMs) / 1000.0;
  // Frames that come too slowly while animating lower the canvas's resolution (BackingResolution).
  if (mAnimating && mLastFrameMs >= 0 && mBacking.frameTook(nowMs - mLastFrameMs)) updateScreenSize();
  mLastFrameMs = nowMs;
  // Comparing the counter after the step tells whether the step drew anything.
  const std::uint64_t drawn = mEngine.framesDrawn();
  const double began = emscripten_get_now();
  mTextInput->flush();
  // A gap of 2 s is cut to the default 0.5 s before scaling, so with a time scale of 2 the engine
  // advances 1 virtual second.
  mEngine.step(std::clamp(dt, 0.0, mOptions.maxFrameTime) * mOptions.timeScale);
  mTextInput->follow();
  web_frame_done(emscripten_get_now() - began, mEngine.framesDrawn() != drawn);
  schedule();
}

// Chooses what runs the engine next, with at most one timer pending. With a time scale of 2 the
// engine is asked for a wait of up to 0.5 virtual seconds, which is 0.25 real ones.
void WebPage::schedule() {
  if (mTimeout) return;
  // The engine's waits are virtual seconds.
  const double idle = mEngine.idleTimeout(MAX_IDLE_WAIT * mOptions.timeScale) / mOptions.timeScale;
  if (mHidden) {
    // At least a millisecond, so an engine that wants to go on at once does not make a hidden page
    // spin on zero timeouts.
    mTimeout = emscripten_set_timeout(onTimeout, std::max(idle, 0.001) * 1000.0, this);
    return;
  }
  if (mFrameRequested) return;
  // No wait means something is moving. Only then does frame() measure the gap to the next frame as
  // a sign of slowness.
  mAnimating = idle <= 0;
  if (mAnimating) {
    mFrameRequested = true;
    emscripten_request_animation_frame(onAnimationFrame, this);
  } else {
    mBacking.animationPaused();
    mTimeout = emscripten_set_timeout(onTimeout, idle * 1000.0, this);
  }
}

// Replaces a pending idle wait by a frame. While hidden it does nothing, and the background timer
// keeps running.
void WebPage::wake() {
  if (mHidden || mFrameRequested) return;
  // The gap before this frame contains idle time, so it must not be judged as a slow frame.
  mAnimating = false;
  if (mTimeout) {
    emscripten_clear_timeout(mTimeout);
    mTimeout = 0;
  }
  mFrameRequested = true;
  emscripten_request_animation_frame(onAnimationFrame, this);
}

std::string WebPage::inspect(std::string_view path) const {
  nlohmann::json answer{{"scene", mEngine.scenes().activeSceneName()}, {"found", false}};
  const Object* object = mEngine.find(path);
  if (!object) return answer.dump();
  const Vec2 screen = mEngine.canvas().screenSize();
  // Canvas pixels to CSS pixels: 390 over 1170 gives a third, so a pixel at x = 600 is reported as
  // 200.
  const double toCss = screen.x > 0 ? mCssWidth / screen.x : 1;
  const double unitsToCss = mEngine.canvas().scale() * toCss;
  const Vec3 world = object->position();
  const Vec2 pixel = mEngine.canvas().canvasToScreen({world.x, world.y});
  const Rect bounds = object->worldRect();
  answer["found"] = true;
  answer["active"] = object->activeInHierarchy();
  answer["x"] = pixel.x * toCss;
  answer["y"] = pixel.y * toCss;
  answer["width"] = bounds.width * unitsToCss;
  answer["height"] = bounds.height * unitsToCss;
  if (const auto* text = object->getComponent<Text>()) {
    // The parents' scale as the world rectangle shows it.
    const double scale = object->size().y > 0 ? bounds.height / object->size().y : 1;
    answer["text"] = text->text;
    // A font size of 30 in an object drawn at twice its own height, with half a CSS pixel per
    // unit, is reported as 30.
    answer["fontSize"] = text->fontSize * scale * unitsToCss;
  }
  nlohmann::json children = nlohmann::json::array();
  for (const Object* child : object->children()) children.push_back(child->name());
  answer["children"] = std::move(children);
  // Names and texts may hold bytes that are not valid UTF-8; they are replaced, where the default
  // handler would throw.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rummy::platform

// Returns a malloc'd copy, because the string itself ends with this call; the caller has to free
// it. Null when the allocation fails, and an empty JSON object while there is no page.
extern "C" EMSCRIPTEN_KEEPALIVE char* rummy_web_inspect(const char* path) {
  const std::string answer =
      rummy::platform::currentPage ? rummy::platform::currentPage->inspect(path) : "{}";
  char* copy = static_cast<char*>(std::malloc(answer.size() + 1));
  if (copy) std::memcpy(copy, answer.c_str(), answer.size() + 1);
  return copy;
}

// Called by the popstate listener, which stays registered after the page object is gone; hence the
// check.
extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_back() {
  if (rummy::platform::currentPage) rummy::platform::currentPage->onBrowserBack();
}
