/*
 * Runs a turn's countdown as a sequence that redraws the ring until the deadline, then raises the
 * time-out; `stop` ends it early without raising.
 */
#include "table/Timer.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scheduler.h"

namespace rummy::table {

void Timer::start() {
  // Ends a countdown still running on this object, so a restart cannot leave two loops that both
  // raise the time-out.
  engine().scheduler().killOwnedBy(object());
  if (timerImage) {
    timerImage->setFillAmount(0);
    timerImage->object().setActive(true);
  }
  mStartTime = engine().time().now();
  mDeadline = mStartTime + RING_SECONDS;
  coolingDown = true;
  startSequence(run());
}

void Timer::stop() {
  // A second `stop` must not move the recorded end, or `totalSecs` would count time after the
  // turn.
  if (coolingDown) mStoppedAt = engine().time().now();
  coolingDown = false;
  engine().scheduler().killOwnedBy(object());
  if (timerImage) {
    timerImage->object().setActive(false);
    timerImage->setFillAmount(1);
  }
}

double Timer::totalSecs() const {
  const double until = coolingDown ? engine().time().now() : mStoppedAt;
  return std::clamp(until - mStartTime, 0.0, RING_SECONDS);
}

void Timer::showFill(double now) {
  if (timerImage) timerImage->setFillAmount(static_cast<float>((now - mStartTime) / RING_SECONDS));
}

platform::Sequence Timer::run() {
  // Each wait ends at its own instant in virtual time, so the last one ends at the deadline exactly.
  for (double now = engine().time().now(); now < mDeadline; now = engine().time().now()) {
    showFill(now);
    co_await platform::wait(std::min(FILL_STEP, mDeadline - now));
  }
  showFill(mDeadline);
  // Settled before the event is raised, so a handler that asks `totalSecs` gets the full ring, 836
  // * 0.11 = 91.96 seconds.
  coolingDown = false;
  mStoppedAt = mDeadline;
  mTimedOut.raise(mId);
}

}  // namespace rummy::table
