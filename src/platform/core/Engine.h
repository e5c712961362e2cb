#pragma once
// The engine: one scene tree, one clock and one frame loop. A backend (platform/sdl for the window,
// platform/headless for tests, soak runs and screenshots) feeds input, calls `step(dt)` and draws.
//
// Each `step` runs, in this fixed order:
//   1. input        queued pointer and key input is routed (Pointer.h)
//   2. network      callbacks given to `post` run; natively the io_context is polled once
//                   (`io().poll()`, never run): HTTP and room client callbacks arrive here, on the
//                   main thread. The browser build has no io_context: its fetch and WebSocket
//                   answers are posted
//   3. update       start() for components not yet started, then update(), in tree order
//   4. sequences    every sequence whose wait has ended resumes, earliest first (Sequence.h)
//   5. tweens       every tween advances to the frame time; completion callbacks run (Tween.h)
//   6. destruction  objects destroyed with `destroy()` go; freed memory is released; a pending scene
//                   load happens (SceneManager.h)
//   7. layout       layout groups place their children
//   8. draw         the draw list is built and drawn when it differs from the last one drawn (or a
//                   redraw was asked for), so an idle screen costs nothing
//
// In the background (the window minimised or hidden) a step only polls the network: the game's clock
// stands still, so no update, sequence, tween or timer advances, and input waits for the return.
//
// A small scene (see README.md in this folder for more):
//
//   Engine engine;
//   engine.scenes().registerScene("TitleScene", [](Engine& e) {
//     Object& card = e.createObject("card");
//     card.setSize({165, 208});
//     auto& image = card.addComponent<Image>();
//     image.shape = ShapeKind::RoundedRectangle;
//     image.cornerRadius = 14;
//     tweenMoveLocal(card, {300, 0, 0}, 0.5).setEase(Ease::OutQuad);
//   });
//   engine.scenes().loadScene("TitleScene");

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Audio.h"
#include "platform/core/Canvas.h"
#include "platform/core/DrawList.h"
#include "platform/core/Event.h"
#include "platform/core/InputRouter.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Scheduler.h"
#include "platform/core/TexturePreparer.h"
#include "platform/core/Time.h"
#include "platform/core/Tween.h"

// Native builds run networking on Boost.Asio; the browser build (RUMMY_ENGINE_ASIO 0) on the browser's own.
// Only the io_context's name is needed here: most files that see the engine never touch it, and those that
// do include <boost/asio/io_context.hpp> themselves.
#if RUMMY_ENGINE_ASIO
namespace boost::asio {
class io_context;
}
#endif

namespace rummy::platform {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- the frame -----------------------------------------------------------------------------------
  void step(double dt);
  bool inFrame() const { return mInFrame; }
  // Seconds the backend may sleep before the next step is due when no input arrives: 0 when something
  // moves (a tween, a frame wait, a redraw pending, io work), the time to the next sequence wake-up, or
  // `maxIdle` when nothing is scheduled.
  double idleTimeout(double maxIdle) const;
  // Keeps frames coming for `seconds` (a component that polls the clock in update()).
  void keepAwakeFor(double seconds);

  // ---- background ----------------------------------------------------------------------------------
  // The backend reports the application going to the background and coming back, with how long it was
  // away in real seconds (the game's clock does not count it). Each change raises `pauseChanged` at once
  // (true going, false returning); a repeated report changes nothing.
  void enterBackground();
  void returnFromBackground(double secondsAway);
  bool inBackground() const { return mInBackground; }
  // The length of the last absence, real seconds (0 before the first return).
  double secondsAway() const { return mSecondsAway; }
  Event<bool> pauseChanged;

  // ---- scene tree ----------------------------------------------------------------------------------
  // A new active object at the root of the current scene.
  Object& createObject(std::string name);
  // The parent of the current scene's root objects; loading a scene destroys its children.
  Object& sceneRoot() { return *mSceneRoot; }
  // The parent of objects that survive scene loads.
  Object& persistentRoot() { return *mPersistentRoot; }
  // Root object of the scene (then the persistent root) by name or by path ("Canvas/Hand/slot").
  Object* find(std::string_view path) const;

  // ---- services ------------------------------------------------------------------------------------
  Time& time() { return mTime; }
  const Time& time() const { return mTime; }
  Scheduler& scheduler() { return mScheduler; }
  TweenRunner& tweens() { return mTweens; }
  InputRouter& input() { return mInput; }
  SceneManager& scenes() { return mScenes; }
  Canvas& canvas() { return mCanvas; }
  const Canvas& canvas() const { return mCanvas; }
  Audio& audio() { return mAudio; }
#if RUMMY_ENGINE_ASIO
  boost::asio::io_context& io() {
    return *mIo;
  }
#endif
  // Runs `callback` in the network step of the next frame (or of this one, when called before it).
  void post(std::function<void()> callback);
  // Raised by `post`, so a backend that sleeps between frames wakes for the callback.
  Event<> posted;

  // ---- drawing -------------------------------------------------------------------------------------
  Color clearColor = Color::rgba8(16, 48, 32);
  // The renderer that step() draws with (none headless); a backend owns it.
  void setRenderer(Renderer* renderer) {
    mRenderer = renderer;
  }
  Renderer* renderer() const {
    return mRenderer;
  }
  // The next step draws even if nothing changed (window exposed, resized).
  void requestRedraw() {
    mRedrawRequested = true;
  }
  // The current scene as a draw list for the canvas's screen size.
  void buildDrawList(DrawList& out);
  // Draws when the list differs from the last drawn one; true when it drew. The pictures it needs are
  // made first, side by side.
  bool drawIfChanged();
  // Sets the canvas's screen size and starts making, on other threads, the pictures the current scene
  // would draw there: a start calls it before opening its window, so the pictures are made meanwhile.
  void prepareTextures(Vec2 screenPixels);
  std::uint64_t framesDrawn() const {
    return mFramesDrawn;
  }

  // Runs the layout groups now (step 7 also does).
  void layoutNow();

 private:
  friend class Object;
  friend class SceneManager;

  void pollNetwork();
  void updateComponents();
  void collectUpdatable(Object& o);
  void destroyPending();
  void collectPending(Object& o);
  void releaseGraveyard();
  void bury(Object* o);
  void layoutTree(Object& o);

  Time mTime;
  Scheduler mScheduler{mTime};
  TweenRunner mTweens{mTime};
  InputRouter mInput{*this};
  SceneManager mScenes{*this};
  Canvas mCanvas;
  Audio mAudio;
#if RUMMY_ENGINE_ASIO
  std::unique_ptr<boost::asio::io_context> mIo;
#endif
  std::vector<std::function<void()>> mPosted;
  Object* mSceneRoot = nullptr;
  Object* mPersistentRoot = nullptr;
  std::vector<Object*> mGraveyard;
  std::vector<Object*> mDestroyQueue;
  std::vector<Component*> mUpdateList;
  bool mHasPendingDestroy = false;
  bool mInFrame = false;
  bool mInBackground = false;
  double mSecondsAway = 0;
  bool mIoBusy = false;
  bool mDrewLastFrame = false;
  bool mRedrawRequested = true;
  double mAwakeUntil = 0;
  Renderer* mRenderer = nullptr;
  DrawList mLastDrawn;
  DrawList mScratch;
  std::uint64_t mFramesDrawn = 0;
  // Last, so it finishes its work before the rest goes.
  TexturePreparer mPreparer;
};

}  // namespace rummy::platform
