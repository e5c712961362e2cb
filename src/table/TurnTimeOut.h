#pragma once
// The one clock of a turn: the round model's deadline (`Round::turnDeadline()`). Where this device plays the
// user's time-out, the time-out is sent to the round at that very instant; the rings draw from the same
// deadline, so the ring is full exactly when the turn runs out.

#include <optional>

#include "platform/core/Sequence.h"

namespace rummy::table {

class GameManager;

class TurnTimeOut {
 public:
  explicit TurnTimeOut(GameManager& table) : mTable(table) {}

  // When `seat` is this device's user's and the round has its turn with a deadline, the turn's time-out is
  // played at it, as part of the round; once per deadline however often the turn is shown.
  void schedule(int seat);

 private:
  static platform::Sequence runOut(GameManager* table, int seat, double deadline);

  GameManager& mTable;
  std::optional<double> mScheduled;
};

}  // namespace rummy::table
