#pragma once
// Frame time of one engine: virtual in the headless backend, the wall clock's steps in the window.
// `now()` is the logical time of the code that is running: the frame's time in updates and input
// handlers, a sequence step's own time inside it, a tween's end time inside its completion callback.

#include <cstdint>

namespace rummy::platform {

class Time {
 public:
  double now() const { return mLogicalNow; }
  double frameTime() const { return mFrameTime; }
  double deltaTime() const { return mDelta; }
  std::uint64_t frameCount() const { return mFrameCount; }

  void advance(double dt) {
    mDelta = dt;
    mFrameTime += dt;
    mLogicalNow = mFrameTime;
    ++mFrameCount;
  }

  // Sets the logical time for the duration of a scope.
  class Scope {
   public:
    Scope(Time& time, double logical) : mTime(time), mSaved(time.mLogicalNow) { time.mLogicalNow = logical; }
    ~Scope() { mTime.mLogicalNow = mSaved; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Time& mTime;
    double mSaved;
  };

 private:
  double mFrameTime = 0;
  double mLogicalNow = 0;
  double mDelta = 0;
  std::uint64_t mFrameCount = 0;
};

}  // namespace rummy::platform
