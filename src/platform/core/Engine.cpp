/*
 * Runs the frame loop over two object trees, the scene's and the persistent one, and decides when
 * a frame has to be drawn and how long the backend may sleep. Callbacks can destroy objects in the
 * middle of a pass, so destruction goes through queues: pending objects are torn down after the
 * tweens, and buried ones are deleted once no pass holds pointers to them. Drawing compares a
 * freshly built list with the last one drawn.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/core/DrawListBuilder.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Log.h"

#if RUMMY_ENGINE_ASIO
#include <boost/asio/io_context.hpp>
#endif

namespace rummy::platform {

namespace {
constexpr double NETWORK_POLL = 0.01;  // io work pending: poll it often enough to feel instant
}  // namespace

Engine::Engine() {
#if RUMMY_ENGINE_ASIO
  mIo = std::make_unique<boost::asio::io_context>();
#endif
  mSceneRoot = new Object(*this, "SceneRoot");
  mPersistentRoot = new Object(*this, "PersistentRoot");
}

Engine::~Engine() {
  mInput.cancel();
  // Both trees go while the scheduler, tweens and audio still exist, so teardown code can reach
  // them through the engine.
  mSceneRoot->destroyImmediate();
  mPersistentRoot->destroyImmediate();
  releaseGraveyard();
  mScheduler.killAll();
  mTweens.killAll();
  if (mAudio.sink()) mAudio.sink()->stopAll();
}

// ---- the frame -------------------------------------------------------------------------------------------

void Engine::step(double dt) {
  if (mInBackground) {
    mInFrame = true;
    pollNetwork();
    mInFrame = false;
    return;
  }
  mInFrame = true;
  // A negative or NaN dt counts as 0, so the clock never runs backwards.
  mTime.advance(dt > 0 ? dt : 0);
  mInput.dispatch();
  pollNetwork();
  updateComponents();
  mScheduler.resumeDue();
  mTweens.update();
  destroyPending();
  mScenes.applyPendingLoad();
  // Comes after both the destruction and the scene load, so whatever either of them buried is
  // freed in this frame.
  releaseGraveyard();
  layoutNow();
  if (mAudio.sink()) mAudio.sink()->frame();
  mInFrame = false;
  if (mRenderer)
    drawIfChanged();
  else
    mDrewLastFrame = false;
}

void Engine::post(std::function<void()> callback) {
  // The queue has no lock: call this on the thread that steps the engine.
  mPosted.push_back(std::move(callback));
  posted.raise();
}

void Engine::pollNetwork() {
  // Callbacks posted while these run wait for the next frame, like the io_context's own poll.
  std::vector<std::function<void()>> due;
  due.swap(mPosted);
  for (auto& callback : due) {
    // Caught one by one, so a callback that throws does not keep the others from running.
    try {
      callback();
    } catch (const std::exception& e) {
      logError(std::string("a network callback threw: ") + e.what());
    }
  }
#if RUMMY_ENGINE_ASIO
  try {
    mIo->poll();
  } catch (const std::exception& e) {
    logError(std::string("a network callback threw: ") + e.what());
  }
  // poll() stops the context when it has no work left, so a context still running means operations
  // are pending. A stopped one must be restarted, or later polls would return without running
  // anything.
  mIoBusy = !mIo->stopped() || !mPosted.empty();
  if (mIo->stopped()) mIo->restart();
#else
  mIoBusy = !mPosted.empty();
#endif
}

double Engine::idleTimeout(double maxIdle) const {
  if (mInBackground) return mIoBusy ? std::min(maxIdle, NETWORK_POLL) : maxIdle;
  // A requested redraw counts only with a renderer: without one nothing clears the flag, and the
  // backend would never sleep.
  if (mInput.hasQueuedInput() || (mRedrawRequested && mRenderer) || mDrewLastFrame || mHasPendingDestroy ||
      mScenes.loadPending() || mTime.frameTime() < mAwakeUntil || mTweens.runningCount() > 0)
    return 0;
  double wait = maxIdle;
  double next = mScheduler.secondsUntilNextWake();
  if (next == 0) return 0;
  // A negative value leaves the wait as it is. With maxIdle 0.5 and a wake-up in 0.2 the wait is
  // 0.2, and pending io cuts it to 0.01.
  if (next > 0 && next < wait) wait = next;
  if (mIoBusy && wait > NETWORK_POLL) wait = NETWORK_POLL;
  return wait;
}

void Engine::enterBackground() {
  if (mInBackground) return;
  mInBackground = true;
  pauseChanged.raise(true);
}

void Engine::returnFromBackground(double secondsAway) {
  if (!mInBackground) return;
  mInBackground = false;
  // State is set before the event is raised, so listeners already read the new absence and
  // inBackground() as false.
  mSecondsAway = secondsAway > 0 ? secondsAway : 0;
  mRedrawRequested = true;
  pauseChanged.raise(false);
}

void Engine::keepAwakeFor(double seconds) {
  // The deadline only moves later: at time 10, asking for 2 seconds and then for 1 leaves it at
  // 12.
  if (mTime.frameTime() + seconds > mAwakeUntil) mAwakeUntil = mTime.frameTime() + seconds;
}

void Engine::collectUpdatable(Object& o) {
  if (!o.mActiveInHierarchy) return;
  for (const auto& c : o.mComponents)
    if (c->mEnabledCalled && !c->mDestroyed) mUpdateList.push_back(c.get());
  for (Object* child : o.mChildren) collectUpdatable(*child);
}

void Engine::updateComponents() {
  // The list is complete before any component runs, so components added during the pass wait for
  // the next frame and cannot upset the loops.
  mUpdateList.clear();
  collectUpdatable(*mSceneRoot);
  collectUpdatable(*mPersistentRoot);
  // Components destroyed or disabled by an earlier one in this pass are skipped (their memory lives on
  // until the end of the frame).
  for (Component* c : mUpdateList)
    if (!c->mStarted && c->isActiveAndEnabled()) {
      c->mStarted = true;
      c->start();
    }
  // A second loop, so every start() of this frame has run before the first update().
  for (Component* c : mUpdateList)
    if (c->mStarted && c->isActiveAndEnabled()) c->update();
}

void Engine::destroyPending() {
  // Tearing down an object may queue others, so each batch is swapped out before it is walked, and
  // the loop goes on until none are left.
  while (!mDestroyQueue.empty()) {
    std::vector<Object*> queue;
    queue.swap(mDestroyQueue);
    for (Object* o : queue) o->destroyImmediate();
  }
  mHasPendingDestroy = false;
}

void Engine::bury(Object* o) {
  mGraveyard.push_back(o);
}

void Engine::releaseGraveyard() {
  while (!mGraveyard.empty()) {
    std::vector<Object*> dead;
    dead.swap(mGraveyard);
    for (Object* o : dead) delete o;
  }
}

// ---- scene tree ------------------------------------------------------------------------------------------

Object& Engine::createObject(std::string name) {
  return mSceneRoot->addChild(std::move(name));
}

Object* Engine::find(std::string_view path) const {
  if (Object* o = mSceneRoot->find(path); o && o != mSceneRoot) return o;
  if (Object* o = mPersistentRoot->find(path); o && o != mPersistentRoot) return o;
  return nullptr;
}

// ---- layout and drawing ----------------------------------------------------------------------------------

void Engine::layoutTree(Object& o) {
  if (!o.mActiveInHierarchy) return;
  for (const auto& c : o.mComponents)
    if (c->mRole == ComponentRole::LayoutGroup && c->mEnabledCalled && !c->mDestroyed)
      static_cast<HorizontalLayoutGroup&>(*c).layout();
  // Children come after their parent's group, so a nested group works from the place its own
  // object has just been given.
  for (Object* child : o.mChildren) layoutTree(*child);
}

void Engine::layoutNow() {
  layoutTree(*mSceneRoot);
  layoutTree(*mPersistentRoot);
}

void Engine::buildDrawList(DrawList& out) {
  out.commands.clear();
  out.clearColor = clearColor;
  DrawListBuilder builder(mCanvas, out);
  builder.add(*mSceneRoot);
  builder.add(*mPersistentRoot);
}

bool Engine::drawIfChanged() {
  if (!mRenderer) return false;
  buildDrawList(mScratch);
  if (!mRedrawRequested && mScratch == mLastDrawn) {
    mDrewLastFrame = false;
    return false;
  }
  mPreparer.prepare(mScratch);
  // Rendering must not begin before the pictures are finished.
  mPreparer.wait();
  mRenderer->render(mScratch);
  // The drawn list becomes the one to compare with next time, without a copy; the old one is
  // overwritten by the next build.
  std::swap(mScratch, mLastDrawn);
  mRedrawRequested = false;
  mDrewLastFrame = true;
  ++mFramesDrawn;
  return true;
}

void Engine::prepareTextures(Vec2 screenPixels) {
  mCanvas.setScreenSize(screenPixels);
  buildDrawList(mScratch);
  // Does not wait, and leaves the last drawn list and the redraw flag alone, so the first real
  // draw still happens.
  mPreparer.prepare(mScratch);
}

}  // namespace rummy::platform
