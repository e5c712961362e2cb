#pragma once
// A computer seat's moves as commands. The decisions are the rules' (`PlayerRules`); this only reads the
// seat's hand and the open card from the round and names the command. Whoever plays the seat (the table's
// presenter with its think times, a benchmark, a test) sends what it returns.

#include "round/Commands.h"
#include "round/Round.h"

namespace rummy::round {

class ComputerSeat {
 public:
  // The open card when it completes a natural run or set with the hand (or when the closed deck is gone),
  // else the closed deck's top card.
  static Command chooseTake(const Round& round, int seat);
  // After the take: declare a hand whose melds are a valid show, else discard the analyser's leftover.
  static Command chooseFinish(const Round& round, int seat);
  // The seat's declaration once another seat has shown.
  static Declare declaration(const Round& round, int seat);
};

}  // namespace rummy::round
