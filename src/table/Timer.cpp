#include "table/Timer.h"

#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace rummy::table {

void Timer::start() {
  if (timerImage) {
    timerImage->setFillAmount(0);
    timerImage->object().setActive(true);
  }
  mStartTime = engine().time().now();
  mSeconds = 0;
  totalSecs = 0;
  coolingDown = true;
  stepVal = 0;
}

void Timer::stop() {
  coolingDown = false;
  if (timerImage) {
    timerImage->object().setActive(false);
    timerImage->setFillAmount(1);
  }
}

void Timer::update() {
  if (!coolingDown) return;
  engine().keepAwakeFor(duration);
  mSeconds += static_cast<float>(engine().time().deltaTime());
  if (mSeconds < duration) return;
  totalSecs += mSeconds;
  stepVal += mSeconds * (duration / (waitTime / 3.0f));
  float fill = timerImage ? timerImage->fillAmount() : 0.0f;
  fill = fill + (stepVal - fill) * 0.1f;
  if (timerImage) timerImage->setFillAmount(fill);
  mSeconds = 0;
  if (fill >= 1.0f) {
    coolingDown = false;
    mTimedOut.raise(mId);
  }
}

}  // namespace rummy::table
