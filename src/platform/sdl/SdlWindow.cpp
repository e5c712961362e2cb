#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/FrameDamage.h"
#include "platform/core/Log.h"
#include "platform/sdl/PngFile.h"
#include "platform/sdl/SdlAudioSink.h"
#include "platform/sdl/SdlDrawing.h"

namespace rummy::platform {

namespace {

// Draws through SdlDrawing and presents the frame. SDL's software renderer draws into the window's own
// pixels, which keep the frame shown: there only what changed since (FrameDamage) is drawn and sent to
// the display, so the title's wobbling button or a turn's ring costs its own square, not the window. A
// GPU's back buffers hold nothing after a present: it draws every frame whole.
class PresentingRenderer : public Renderer {
 public:
  PresentingRenderer(SdlDrawing& drawing, SDL_Renderer* renderer, SDL_Window* window, bool software)
      : mDrawing(drawing), mRenderer(renderer), mWindow(window), mSoftware(software) {}
  void render(const DrawList& list) override {
    FrameDamage damage;
    damage.full = !mSoftware || !mShowsAnything;
    if (!damage.full) damage = FrameDamage::between(mShown, list);
    if (damage.full) {
      mDrawing.render(list);
      SDL_RenderPresent(mRenderer);
      mPainted += static_cast<double>(list.width) * list.height;
    } else if (!damage.rects.empty()) {
      mDrawing.renderParts(list, damage.rects);
      SDL_RenderFlush(mRenderer);
      std::vector<SDL_Rect> parts;
      for (const PixelRect& r : damage.rects) {
        parts.push_back({r.x, r.y, r.width, r.height});
        mPainted += static_cast<double>(r.width) * r.height;
      }
      SDL_UpdateWindowSurfaceRects(mWindow, parts.data(), static_cast<int>(parts.size()));
    }
    if (mSoftware) mShown = list;
    mShowsAnything = true;
  }
  // The window lost what it showed (uncovered, resized): the next frame is drawn whole.
  void forgetShown() { mShowsAnything = false; }
  double painted() const { return mPainted; }

 private:
  SdlDrawing& mDrawing;
  SDL_Renderer* mRenderer;
  SDL_Window* mWindow;
  bool mSoftware;
  DrawList mShown;
  bool mShowsAnything = false;
  double mPainted = 0;
};

constexpr double TARGET_FRAME = 1.0 / 60.0;
// Also what run passes as maxWait, so with no events the loop still comes round about every
// quarter second and followAbsencePlan gets its turn.
constexpr double MAX_IDLE_WAIT = 0.25;

}  // namespace

struct PresentingRendererHolder {
  std::unique_ptr<PresentingRenderer> renderer;
};

double SdlWindow::paintedPixels() const {
  return mPresenter && mPresenter->renderer ? mPresenter->renderer->painted() : 0;
}

SdlWindow::SdlWindow(Engine& engine, SdlWindowOptions options)
    : mEngine(engine), mOptions(std::move(options)) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touch arrives once, as finger events
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  const bool gpu =
      wantsGpuRenderer(mOptions.renderer, gpuDevicePresent(), SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr);
  // The software renderer then writes to the window's own pixels instead of going through OpenGL.
  if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logError(std::string("cannot start SDL video: ") + SDL_GetError());
    return;
  }
  mWindow =
      SDL_CreateWindow(mOptions.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mOptions.width,
                       mOptions.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!mWindow) {
    logError(std::string("cannot open a window: ") + SDL_GetError());
    return;
  }
  if (gpu) {
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!mRenderer) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
  }
  if (!mRenderer) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!mRenderer) {
    logError(std::string("cannot make a renderer: ") + SDL_GetError());
    SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    return;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(mRenderer, &info) == 0) {
    mRendererName = info.name;
    mVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  logInfo("window renderer: " + mRendererName + (mVsync ? " (vsync)" : ""));
  mDrawing = std::make_unique<SdlDrawing>(mRenderer);
  mPresenter = std::make_unique<PresentingRendererHolder>();
  const bool software =
      SDL_GetRendererInfo(mRenderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  mPresenter->renderer = std::make_unique<PresentingRenderer>(*mDrawing, mRenderer, mWindow, software);
  mEngine.setRenderer(mPresenter->renderer.get());
  updateScreenSize();
  // Typed text reaches whichever text field has the focus; without one it is dropped.
  SDL_StartTextInput();
  mLastTick = SDL_GetPerformanceCounter();
}

SdlWindow::~SdlWindow() {
  // Detaches only what this window attached: if another renderer was set since, or the constructor
  // failed early while the engine had one, that renderer stays. This comes before the resets
  // because the engine holds plain pointers.
  if (mEngine.renderer() == (mPresenter ? mPresenter->renderer.get() : nullptr)) mEngine.setRenderer(nullptr);
  if (mAudio && mEngine.audio().sink() == mAudio.get()) mEngine.audio().setSink(nullptr);
  mAudio.reset();
  mPresenter.reset();
  mDrawing.reset();
  if (mRenderer) SDL_DestroyRenderer(mRenderer);
  if (mWindow) SDL_DestroyWindow(mWindow);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Takes the size in output pixels, not window points. A size of zero keeps the last good one, so
// the canvas mapping never works with an empty screen.
void SdlWindow::updateScreenSize() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(mRenderer, &w, &h);
  if (w > 0 && h > 0) mEngine.canvas().setScreenSize({static_cast<float>(w), static_cast<float>(h)});
  mEngine.requestRedraw();
}

Vec2 SdlWindow::toCanvas(float windowX, float windowY) const {
  // Mouse positions are in window points; the canvas maps output pixels (more of them on high-DPI).
  int ww = 1, wh = 1;
  SDL_GetWindowSize(mWindow, &ww, &wh);
  Vec2 screen = mEngine.canvas().screenSize();
  // With a window 1280 points wide and 2560 pixels of output, a click at x = 640 becomes 640 *
  // 2560 / 1280 = 1280 on the screen. The max keeps a zero window size from dividing by zero.
  return mEngine.canvas().screenToCanvas({windowX * screen.x / static_cast<float>(std::max(ww, 1)),
                                          windowY * screen.y / static_cast<float>(std::max(wh, 1))});
}

void SdlWindow::handle(const SDL_Event& e) {
  InputRouter& input = mEngine.input();
  switch (e.type) {
    case SDL_QUIT:
      mQuit = true;
      break;
    case SDL_WINDOWEVENT:
      // Minimised or hidden is the application going to the background; a change of focus is not.
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
        goToBackground();
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
               e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
        comeBack();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        updateScreenSize();
      else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        mEngine.requestRedraw();
      if (e.window.event != SDL_WINDOWEVENT_MOVED && mPresenter && mPresenter->renderer)
        mPresenter->renderer->forgetShown();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      goToBackground();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      comeBack();
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) input.backKey();
      if (e.key.keysym.sym == SDLK_AC_BACK) input.backKey();
      if (e.key.keysym.sym == SDLK_BACKSPACE) input.eraseKey();
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) input.enterKey();
      break;
    case SDL_TEXTINPUT:
      input.typeText(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        input.pointerDown(toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        input.pointerUp(toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
        input.pointerMove(toCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 screen = mEngine.canvas().screenSize();
      Vec2 p = mEngine.canvas().screenToCanvas({e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      if (e.type == SDL_FINGERDOWN) {
        if (mTouch.down(e.tfinger.fingerId)) input.pointerDown(p);
      } else if (e.type == SDL_FINGERMOTION) {
        if (mTouch.moves(e.tfinger.fingerId)) input.pointerMove(p);
      } else if (mTouch.up(e.tfinger.fingerId)) {
        input.pointerUp(p);
      }
      break;
    }
    default:
      break;
  }
}

void SdlWindow::openAudio() {
  if (!mOptions.audio || mAudioTried) return;
  mAudioTried = true;
  mAudio = std::make_unique<SdlAudioSink>();
  if (mAudio->isOpen())
    mEngine.audio().setSink(mAudio.get());
  else
    mAudio.reset();
}

// One absence can bring several events, such as minimised and then hidden; the early return keeps
// mAwaySince at the first of them.
void SdlWindow::goToBackground() {
  if (mEngine.inBackground()) return;
  mAwaySince = SDL_GetPerformanceCounter();
  mEngine.enterBackground();
}

// Safe to call for events without an absence, such as restoring a maximised window: the first line
// ends it.
void SdlWindow::comeBack() {
  if (!mEngine.inBackground()) return;
  const Uint64 now = SDL_GetPerformanceCounter();
  // The absence is no frame time: the next frame starts from here.
  mLastTick = now;
  mEngine.returnFromBackground(static_cast<double>(now - mAwaySince) /
                               static_cast<double>(SDL_GetPerformanceFrequency()));
}

// Happens at most once per window. The start is read from the engine's clock but the length from
// the performance counter, in real time. If the window was already brought back by an event, the
// comeBack at the end finds no absence and does nothing.
void SdlWindow::followAbsencePlan() {
  if (!mOptions.absenceAt) return;
  if (!mPlannedAbsenceTaken && mEngine.time().now() >= *mOptions.absenceAt && !mEngine.inBackground()) {
    mPlannedAbsenceTaken = mInPlannedAbsence = true;
    goToBackground();
  } else if (mInPlannedAbsence &&
             static_cast<double>(SDL_GetPerformanceCounter() - mAwaySince) >=
                 mOptions.absenceSeconds * static_cast<double>(SDL_GetPerformanceFrequency())) {
    mInPlannedAbsence = false;
    comeBack();
  }
}

bool SdlWindow::runOnce(double maxWait) {
  if (!mWindow) return false;
  // From the frame after the first one shown.
  if (mEngine.framesDrawn() > 0) openAudio();
  followAbsencePlan();
  double idle = mEngine.idleTimeout(MAX_IDLE_WAIT);
  if (idle == 0) {
    // Animation frames come at most 60 times a second (a renderer may claim vsync and not wait for it).
    double sinceLast = static_cast<double>(SDL_GetPerformanceCounter() - mLastTick) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
    if (sinceLast < TARGET_FRAME) idle = TARGET_FRAME - sinceLast;
  }
  idle = std::min(idle, maxWait);
  // Events that arrive before the wait is over are handled and the wait goes on, so a stream of window
  // events cannot raise the frame rate.
  Uint64 frequency = SDL_GetPerformanceFrequency();
  Uint64 until = SDL_GetPerformanceCounter() + static_cast<Uint64>(idle * static_cast<double>(frequency));
  SDL_Event e;
  while (!mQuit && idle > 0) {
    Uint64 current = SDL_GetPerformanceCounter();
    if (current >= until || mEngine.input().hasQueuedInput()) break;
    double left = static_cast<double>(until - current) / static_cast<double>(frequency);
    if (SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(std::ceil(left * 1000))))) handle(e);
  }
  while (SDL_PollEvent(&e)) handle(e);
  if (mQuit) return false;
  Uint64 now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - mLastTick) / static_cast<double>(SDL_GetPerformanceFrequency());
  mLastTick = now;
  mEngine.step(std::min(dt, mOptions.maxFrameTime));
  return !mQuit;
}

int SdlWindow::run() {
  if (!mWindow) return 1;
  while (runOnce(MAX_IDLE_WAIT)) {
  }
  return 0;
}

bool SdlWindow::saveScreenshot(const std::string& path) {
  if (!mRenderer) return false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(mRenderer, &w, &h);
  // Draw the current frame again into the back buffer and read it before presenting.
  DrawList list;
  mEngine.buildDrawList(list);
  mDrawing->render(list);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
    logError(std::string("cannot read the window's pixels: ") + SDL_GetError());
    return false;
  }
  SDL_RenderPresent(mRenderer);
  if (mPresenter && mPresenter->renderer) mPresenter->renderer->forgetShown();  // it shows `list` now
  return writePng(path, w, h, pixels);
}

}  // namespace rummy::platform
