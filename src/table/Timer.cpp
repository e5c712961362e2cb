/*
 * Animates a turn ring and measures elapsed turn time. Showing a turn sets its deadline and
 * length, from which one sequence redraws the fill. Stopping early freezes the elapsed time for
 * later reading.
 */
#include "table/Timer.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scheduler.h"
#include "round/Round.h"

namespace rummy::table {

void Timer::start() {
  show(engine().time().now() + round::RoundSetup::TURN_TIME_OUT_SECONDS,
       round::RoundSetup::TURN_TIME_OUT_SECONDS);
}

void Timer::show(double deadline, double length) {
  // Without this, the previous turn's sequence would go on writing the same fill.
  engine().scheduler().killOwnedBy(object());
  mDeadline = deadline;
  mLength = std::max(length, 1e-9);
  if (timerImage) timerImage->object().setActive(true);
  coolingDown = true;
  startSequence(run());
}

void Timer::stop() {
  // A repeated stop, or one after the run-out, keeps the time already recorded.
  if (coolingDown) mStoppedAt = std::min(engine().time().now(), mDeadline);
  coolingDown = false;
  engine().scheduler().killOwnedBy(object());
  if (timerImage) {
    timerImage->object().setActive(false);
    timerImage->setFillAmount(1);
  }
}

double Timer::fillAt(double now) const {
  // Deadline 40, length 30, now 25: 1 - 15/30 = 0.5.
  return std::clamp(1.0 - (mDeadline - now) / mLength, 0.0, 1.0);
}

double Timer::totalSecs() const {
  const double until = coolingDown ? engine().time().now() : mStoppedAt;
  return fillAt(until) * mLength;
}

platform::Sequence Timer::run() {
  const double step = mLength / FILL_STEPS;
  for (double now = engine().time().now(); now < mDeadline; now = engine().time().now()) {
    if (timerImage) timerImage->setFillAmount(static_cast<float>(fillAt(now)));
    // The last wait is shortened to end at the deadline, not past it.
    co_await platform::wait(std::min(step, mDeadline - now));
  }
  if (timerImage) timerImage->setFillAmount(1);
  coolingDown = false;
  mStoppedAt = mDeadline;
}

}  // namespace rummy::table
