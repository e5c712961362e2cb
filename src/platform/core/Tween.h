#pragma once
// Tweens: timed changes of an object's transform (or of any value) with delay, easing and a completion
// callback. A tween belongs to the object it moves: destroying the object ends the tween quietly (no
// callback).
//
//   tweenMoveLocal(card, {60 + i * 75.0f, 80, 0}, 0.15).onComplete([&] { ... });
//   tweenRotate(card, {0, 90, 0}, 0.2).setEase(Ease::OutQuad);
//   tweenRotateForever(spinner, {0, 0, -360}, 2.5);      // -360 degrees every 2.5 s, no end
//   tweenScale(coin, {1.2f, 1.2f, 1}, 0.3).setDelay(0.5);
//   tweenValue(owner, 0, 1, 0.5, [&](float v) { group.setAlpha(v); });
//   co_await tweenMoveLocal(card, {0, 0, 0}, 0.4);        // inside a sequence: on once the card is there
//
// Progress is a function of the clock: a tween started at logical time s with delay d and duration T is at
// ease((now - s - d) / T). The start value is read when the delay ends. A big clock jump therefore lands
// exactly where many small frames would, and a completion callback runs at the tween's own end time, so
// a tween started inside it begins with no gap.
//
// A handle stays safe after the tween ended: its setters then do nothing.
//
// A sequence awaiting a tween resumes at the tween's end time, as `wait` of the time it has left would,
// and finds it ended: its last value set and its callback run (the frame loop resumes sequences before it
// steps tweens). A tween that has ended already is no wait; an endless one is awaited until it is killed.
// Await a named handle when the call that makes it takes a callback: GCC 12 mishandles the lifetime of
// an awaited expression's temporaries that live across the suspension, a callback's captures among them.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Ease.h"
#include "platform/core/Math.h"
#include "platform/core/Sequence.h"

namespace rummy::platform {

class Object;
class Time;
class TweenRunner;

enum class TweenKind : std::uint8_t { Move, MoveLocal, Rotate, RotateForever, Scale, Value };

class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(TweenRunner* runner, std::uint32_t slot, std::uint32_t generation)
      : mRunner(runner), mSlot(slot), mGeneration(generation) {}

  TweenHandle& setDelay(double seconds);
  TweenHandle& setEase(Ease ease);
  TweenHandle& onComplete(std::function<void()> callback);
  // Ends the tween where it is, without its callback.
  void kill();
  bool isRunning() const;
  // Virtual seconds from now to the tween's end; negative for an endless one, 0 once it has ended.
  double secondsLeft() const;
  // Ends the tween as its own step would if its end time has come: its last value, then its callback.
  void finishIfDue();

 private:
  TweenRunner* mRunner = nullptr;
  std::uint32_t mSlot = 0;
  std::uint32_t mGeneration = 0;
};

struct TweenState {
  Object* owner = nullptr;
  TweenKind kind = TweenKind::Move;
  Ease ease = Ease::Linear;
  bool active = false;
  bool begun = false;          // the delay has passed and the start value was read
  bool instantInPass = false;  // no duration and made during an update: waits for the next one
  std::uint32_t generation = 0;
  double startTime = 0;
  double delay = 0;
  double duration = 0;
  Vec3 from{}, to{};                  // RotateForever: `to` is degrees per `duration`
  std::function<void(float)> setter;  // Value tweens
  std::function<void()> completion;
};

class TweenRunner {
 public:
  explicit TweenRunner(Time& time) : mTime(time) {}

  TweenHandle add(Object& owner, TweenKind kind, Vec3 from, Vec3 to, double duration,
                  std::function<void(float)> setter = {});
  // Advances every tween to the current frame time; callbacks may start new tweens, which advance in the
  // same pass from their own start time.
  void update();
  void killOwnedBy(const Object& owner);
  void killAll();
  std::size_t runningCount() const;

  TweenState* find(std::uint32_t slot, std::uint32_t generation);
  // Stops a tween without its callback; its slot is freed by the next update.
  void end(TweenState& t);
  double secondsLeft(const TweenState& t) const;
  void finishIfDue(TweenState& t);

 private:
  // True when the tween has ended.
  bool step(TweenState& t, double now);
  // Ends a tween that reached its end at `now`: frees it and runs its callback at its own end time.
  void complete(TweenState& t, double now);
  void apply(TweenState& t, float eased);

  Time& mTime;
  std::vector<TweenState> mSlots;
  std::vector<std::uint32_t> mFree;
  std::vector<std::uint32_t> mActive;
  bool mUpdating = false;
};

// World position (x, y, z) in canvas units.
TweenHandle tweenMove(Object& object, Vec3 worldTarget, double duration);
TweenHandle tweenMoveLocal(Object& object, Vec3 localTarget, double duration);
// Local Euler angles in degrees, interpolated per axis from the current ones.
TweenHandle tweenRotate(Object& object, Vec3 localEulerTarget, double duration);
// Adds `degreesPerCycle` to the local rotation every `secondsPerCycle`, at constant speed, without end.
TweenHandle tweenRotateForever(Object& object, Vec3 degreesPerCycle, double secondsPerCycle);
TweenHandle tweenScale(Object& object, Vec3 localScaleTarget, double duration);
// Calls `setter` with a value from `from` to `to`; owned by `owner`.
TweenHandle tweenValue(Object& owner, float from, float to, double duration,
                       std::function<void(float)> setter);

// `co_await tween` inside a sequence (see the top of this file).
struct TweenAwaiter {
  TweenHandle tween;
  bool await_ready() const noexcept { return !tween.isRunning(); }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() noexcept { tween.finishIfDue(); }
};
inline TweenAwaiter operator co_await(TweenHandle tween) {
  return {tween};
}

}  // namespace rummy::platform
