#pragma once
// The turn ring of one seat panel. It draws the part of a turn used up, from the instant the turn runs out
// (the round model's deadline, `TurnChanged.deadline`) and the turn's length; it keeps no deadline of its
// own and times nothing out: the table session sends the time-out at that same instant.

#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Image.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace rummy::table {

class Timer : public platform::Component {
 public:
  // The nominal turn length: what the table counts an absence against (`30 - totalSecs()`).
  static constexpr double NOMINAL_TURN_SECONDS = 30.0;
  // The fill is brought up to date this many times over a turn; the draw list keeps only the pixels that
  // change.
  static constexpr int FILL_STEPS = 1024;

  // The ring's picture (a radial fill), set by the scene builder.
  void setRing(platform::Image& ring) { timerImage = &ring; }
  platform::Image* ring() const { return timerImage.get(); }
  // The seat whose ring this is.
  void setSeat(int seatID) { mId = seatID; }
  int seat() const { return mId; }
  // The ring is filling: a turn is shown, neither stopped nor run out.
  bool running() const { return coolingDown; }

  // Shows the ring of a turn of `length` seconds that runs out at `deadline` (the engine's virtual time):
  // it fills up to the deadline and stays full.
  void show(double deadline, double length);
  void stop();
  // Turn time elapsed, up to the deadline (read by the pause handling).
  double totalSecs() const;
  // The part of the turn used up at `now`, 0 .. 1.
  double fillAt(double now) const;

  // The engine's start hook: a timer on an active object shows a turn's ring from its first frame, until
  // the table's first stopAllTimers (the seed's look of the deal).
  void start() override;

 private:
  platform::Sequence run();
  platform::Ref<platform::Image> timerImage;
  bool coolingDown = false;
  int mId = 0;
  // Never shown: no turn, nothing of it used up.
  double mDeadline = std::numeric_limits<double>::infinity();
  double mLength = 1;
  double mStoppedAt = 0;
};

}  // namespace rummy::table
