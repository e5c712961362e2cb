#pragma once
// The turn ring of one seat panel. It ticks every 0.11 s of frame time; each tick moves the fill a tenth
// of the way towards a target that grows by 0.011 per second, so the ring is full, and the time-out is
// raised, about 92 s after `start()` at any frame rate.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Image.h"
#include "platform/core/Ref.h"

namespace rummy::table {

class Timer : public platform::Component {
 public:
  static inline float waitTime = 30.0f;
  // Raised with the seat id when a ring is full.
  static inline platform::Event<int> mTimedOut;

  platform::Ref<platform::Image> timerImage;
  bool coolingDown = false;
  int mId = 0;
  double mStartTime = 0;
  float mSeconds = 0;
  float totalSecs = 0;
  float duration = 0.11f;
  float stepVal = 0;

  // Starts the turn's ring. The name is also the engine's start hook, so a timer on an active object starts
  // once at its first frame too, until the table's first stopAllTimers.
  void start() override;
  void stop();

 protected:
  void update() override;
};

}  // namespace rummy::table
