/*
 * Runs tweens from a pool of slots that handles address by slot and generation. `add` fills a slot
 * and lists it in `mActive`; each `update` steps the listed tweens to the frame time and completes
 * those that reached their end. Ending a tween only marks it inactive, and its slot is reused
 * after the next `update` has swept the list. Each tween is counted once in its owner's
 * `mOwnedTweens`, raised in `add` and lowered in either `end` or `complete`. Awaiting sequences
 * use the same step and completion through `finishIfDue`.
 */
#include "platform/core/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"

namespace rummy::platform {

namespace {
// Slack for rounding in summed times: ten steps of 0.1 add up to just under 1 and would otherwise
// end a one-second tween a frame late.
constexpr double TIME_EPSILON = 1e-9;
}

// ---- handle ----------------------------------------------------------------------------------------------

TweenHandle& TweenHandle::setDelay(double seconds) {
  // Once the tween has begun its start value is read, so a later delay is ignored; a negative one
  // counts as 0.
  if (TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr; t && !t->begun)
    t->delay = std::max(0.0, seconds);
  return *this;
}

TweenHandle& TweenHandle::setEase(Ease ease) {
  if (TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr) t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> callback) {
  if (TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr)
    t->completion = std::move(callback);
  return *this;
}

void TweenHandle::kill() {
  if (TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr) mRunner->end(*t);
}

bool TweenHandle::isRunning() const {
  return mRunner && mRunner->find(mSlot, mGeneration);
}

double TweenHandle::secondsLeft() const {
  const TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr;
  return t ? mRunner->secondsLeft(*t) : 0.0;
}

void TweenHandle::finishIfDue() {
  if (TweenState* t = mRunner ? mRunner->find(mSlot, mGeneration) : nullptr) mRunner->finishIfDue(*t);
}

void TweenAwaiter::await_suspend(Sequence::Handle h) const noexcept {
  SequenceTask* task = h.promise().task;
  task->leaf = h;
  const double left = tween.secondsLeft();
  // Only an endless tween reports a negative time; 0 still goes through the timed wait.
  if (left >= 0) {
    task->scheduler->suspendForTime(*task, left);
  } else {
    // The lambda holds its own copy of the handle, which goes on answering after the slot is
    // reused.
    task->scheduler->suspendForCondition(*task, [tween = tween] { return !tween.isRunning(); });
  }
}

// ---- runner ----------------------------------------------------------------------------------------------

TweenState* TweenRunner::find(std::uint32_t slot, std::uint32_t generation) {
  if (slot >= mSlots.size()) return nullptr;
  TweenState& t = mSlots[slot];
  // A slot may since have passed to another tween; the generation tells them apart, so an old
  // handle finds nothing.
  return t.active && t.generation == generation ? &t : nullptr;
}

TweenHandle TweenRunner::add(Object& owner, TweenKind kind, Vec3 from, Vec3 to, double duration,
                             std::function<void(float)> setter) {
  // The empty handle has no runner, so every call on it does nothing and awaiting it does not
  // suspend.
  if (owner.isDestroyed()) return {};
  std::uint32_t slot;
  if (!mFree.empty()) {
    slot = mFree.back();
    mFree.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(mSlots.size());
    mSlots.emplace_back();
  }
  TweenState& t = mSlots[slot];
  // Taken before the reset below, which would put the generation back to 0 and let old handles
  // match the new tween.
  std::uint32_t generation = t.generation + 1;
  t = TweenState{};
  t.generation = generation;
  t.owner = &owner;
  t.kind = kind;
  t.active = true;
  // Logical time, not frame time: inside a completion callback this is the end of the tween
  // before.
  t.startTime = mTime.now();
  t.duration = std::max(0.0, duration);
  t.from = from;
  t.to = to;
  t.setter = std::move(setter);
  t.instantInPass = mUpdating && t.duration <= 0;
  ++owner.mOwnedTweens;
  mActive.push_back(slot);
  return TweenHandle(this, slot, generation);
}

void TweenRunner::apply(TweenState& t, float eased) {
  Object& o = *t.owner;
  Vec3 v = lerp(t.from, t.to, eased);
  switch (t.kind) {
    case TweenKind::Move:
      o.setPosition(v);
      break;
    case TweenKind::MoveLocal:
      o.setLocalPosition(v);
      break;
    case TweenKind::Rotate:
      o.setLocalRotation(v);
      break;
    case TweenKind::Scale:
      o.setLocalScale(v);
      break;
    case TweenKind::Value:
      if (t.setter) t.setter(v.x);
      break;
    case TweenKind::RotateForever:
      break;
  }
}

bool TweenRunner::step(TweenState& t, double now) {
  double beginAt = t.startTime + t.delay;
  if (now + TIME_EPSILON < beginAt) return false;
  // The start value is read here rather than in `add`, so changes made to the object during the
  // delay are taken into account.
  if (!t.begun) {
    t.begun = true;
    Object& o = *t.owner;
    switch (t.kind) {
      case TweenKind::Move:
        t.from = o.position();
        break;
      case TweenKind::MoveLocal:
        t.from = o.localPosition();
        break;
      case TweenKind::Rotate:
      case TweenKind::RotateForever:
        t.from = o.localRotation();
        break;
      case TweenKind::Scale:
        t.from = o.localScale();
        break;
      // A value tween has no transform to read and keeps the `from` it was given.
      case TweenKind::Value:
        break;
    }
  }
  if (t.kind == TweenKind::RotateForever) {
    // Only the fraction of the current cycle matters, so the angle stays small however long it spins.
    double cycles = t.duration > 0 ? (now - beginAt) / t.duration : 0;
    // With 2.5 s per cycle, 6 s after the start is 2.4 cycles; the fraction 0.4 of -360 degrees
    // gives -144.
    float fraction = static_cast<float>(cycles - std::floor(cycles));
    t.owner->setLocalRotation(t.from + t.to * fraction);
    return false;
  }
  // A zero duration counts as finished, which also avoids dividing by zero.
  double progress = t.duration > 0 ? (now - beginAt) / t.duration : 1;
  bool ended = progress + TIME_EPSILON >= 1;
  // The last step eases exactly 1, not the overshoot of a late frame, so the result does not
  // depend on the frame rate.
  apply(t, ended ? applyEase(t.ease, 1) : applyEase(t.ease, static_cast<float>(progress)));
  return ended;
}

void TweenRunner::update() {
  const double now = mTime.frameTime();
  mUpdating = true;
  // Index loop: completion callbacks append tweens, which run in this same pass from their own start
  // (except instant ones, so that a chain of them cannot hold the frame for ever).
  for (std::size_t i = 0; i < mActive.size(); ++i) {
    // The slot number is kept instead of a reference, because a callback that adds tweens can
    // reallocate `mSlots`.
    std::uint32_t slot = mActive[i];
    if (!mSlots[slot].active || mSlots[slot].instantInPass) continue;
    if (step(mSlots[slot], now)) complete(mSlots[slot], now);
  }
  mUpdating = false;
  // Ended and killed tweens free their slots only here, so no slot is in mActive twice.
  std::erase_if(mActive, [&](std::uint32_t s) {
    // Instant tweens made during this pass become eligible for the next update.
    mSlots[s].instantInPass = false;
    if (mSlots[s].active) return false;
    mFree.push_back(s);
    return true;
  });
}

void TweenRunner::complete(TweenState& t, double now) {
  const double endAt = t.startTime + t.delay + t.duration;
  // Moved out first, because the callback may add tweens and reallocate `mSlots`, leaving `t`
  // dangling; nothing below the call touches `t`. The tween is already inactive by then, so its
  // handle reports it as ended inside its own callback.
  std::function<void()> completion = std::move(t.completion);
  t.active = false;
  t.setter = nullptr;
  --t.owner->mOwnedTweens;
  if (completion) {
    // For a tween ending at 1.0 in a frame at 1.3, the callback sees 1.0; a 0.5 s tween started
    // there is 60% along after this same pass. The `min` keeps an end accepted through the epsilon
    // from lying past `now`.
    Time::Scope scope(mTime, std::min(endAt, now));
    completion();
  }
}

double TweenRunner::secondsLeft(const TweenState& t) const {
  if (t.kind == TweenKind::RotateForever) return -1.0;
  return std::max(0.0, t.startTime + t.delay + t.duration - mTime.now());
}

void TweenRunner::finishIfDue(TweenState& t) {
  const double now = mTime.now();
  // Measured in logical time, so a sequence resumed at the tween's end finds it due although the
  // frame loop has not stepped it yet.
  if (t.kind == TweenKind::RotateForever || now + TIME_EPSILON < t.startTime + t.delay + t.duration) return;
  // The slot stays in `mActive`, where the next update skips it as inactive and then frees it, so
  // the callback runs once.
  if (step(t, now)) complete(t, now);
}

std::size_t TweenRunner::runningCount() const {
  // Ended tweens stay listed until the next sweep, so the list's size alone would count too many.
  return static_cast<std::size_t>(
      std::count_if(mActive.begin(), mActive.end(), [&](std::uint32_t s) { return mSlots[s].active; }));
}

void TweenRunner::killOwnedBy(const Object& owner) {
  // `end` leaves `mActive` unchanged, which keeps this loop valid, and also an `update` in
  // progress. It writes to the owner's count, so the owner must still exist.
  for (std::uint32_t slot : mActive)
    if (mSlots[slot].active && mSlots[slot].owner == &owner) end(mSlots[slot]);
}

void TweenRunner::killAll() {
  for (std::uint32_t slot : mActive)
    if (mSlots[slot].active) end(mSlots[slot]);
}

void TweenRunner::end(TweenState& t) {
  t.active = false;
  // Clearing both functions releases what they captured now instead of when the slot is reused.
  t.completion = nullptr;
  t.setter = nullptr;
  --t.owner->mOwnedTweens;
}

// ---- free functions --------------------------------------------------------------------------------------

TweenHandle tweenMove(Object& object, Vec3 worldTarget, double duration) {
  // The empty start value is a placeholder that `step` replaces with the object's position when
  // the tween begins.
  return object.engine().tweens().add(object, TweenKind::Move, {}, worldTarget, duration);
}

TweenHandle tweenMoveLocal(Object& object, Vec3 localTarget, double duration) {
  return object.engine().tweens().add(object, TweenKind::MoveLocal, {}, localTarget, duration);
}

TweenHandle tweenRotate(Object& object, Vec3 localEulerTarget, double duration) {
  return object.engine().tweens().add(object, TweenKind::Rotate, {}, localEulerTarget, duration);
}

TweenHandle tweenRotateForever(Object& object, Vec3 degreesPerCycle, double secondsPerCycle) {
  // Here the target slot carries the turn per cycle, not an angle to arrive at.
  return object.engine().tweens().add(object, TweenKind::RotateForever, {}, degreesPerCycle, secondsPerCycle);
}

TweenHandle tweenScale(Object& object, Vec3 localScaleTarget, double duration) {
  return object.engine().tweens().add(object, TweenKind::Scale, {}, localScaleTarget, duration);
}

TweenHandle tweenValue(Object& owner, float from, float to, double duration,
                       std::function<void(float)> setter) {
  // The number travels in `x`, the one component that `apply` hands to the setter.
  return owner.engine().tweens().add(owner, TweenKind::Value, {from, 0, 0}, {to, 0, 0}, duration,
                                     std::move(setter));
}

}  // namespace rummy::platform
