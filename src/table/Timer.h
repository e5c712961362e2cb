#pragma once
// The turn ring of one seat panel. `start()` sets the turn's deadline, an instant of the engine's virtual
// time `RING_SECONDS` later; the ring only draws the part of that span used up, and the time-out is raised
// at the deadline itself, whatever the frame rate.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Image.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace rummy::table {

class Timer : public platform::Component {
 public:
  // The nominal turn length: what the table counts an absence against (`30 - totalSecs()`).
  static constexpr double NOMINAL_TURN_SECONDS = 30.0;
  // How long the ring really runs before the time-out: the fill that trailed a target growing by 0.011
  // per second, ticked every 0.11 s, first reached 1 after 836 ticks.
  static constexpr double RING_SECONDS = 836 * 0.11;
  // How often the fill is brought up to date; the draw list keeps only the pixels that change.
  static constexpr double FILL_STEP = RING_SECONDS / 1024;

  // Raised with the seat id at the deadline.
  static inline platform::Event<int> mTimedOut;

  platform::Ref<platform::Image> timerImage;
  bool coolingDown = false;
  int mId = 0;
  double mStartTime = 0;
  double mDeadline = 0;

  // Starts the turn's ring. The name is also the engine's start hook, so a timer on an active object starts
  // once at its first frame too, until the table's first stopAllTimers.
  void start() override;
  void stop();
  // Turn time elapsed since `start()`, up to the deadline (read by the pause handling).
  double totalSecs() const;

 private:
  platform::Sequence run();
  void showFill(double now);
  double mStoppedAt = 0;
};

}  // namespace rummy::table
