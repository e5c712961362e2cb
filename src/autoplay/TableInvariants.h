#pragma once
// What must hold at a table at every frame boundary, checked from outside the presenter: the round model
// holds every card in exactly one place and refused none of the table's moves, the card views show what
// the model holds (the local hand, the open card, the closed deck's top), at most one seat has the turn
// (and one does, but for the half second after the local discard), and a round's chips settle as the
// settlement rules say.

#include <cstdint>
#include <string>
#include <vector>

#include "table/GameManager.h"

namespace rummy::autoplay {

class TableInvariants {
 public:
  // Checks the table now; `now` is the virtual time. Returns the broken rules (empty when all hold).
  std::vector<std::string> check(table::GameManager& game, double now);

  // Checks the settlement once the result screen is filled.
  std::vector<std::string> checkSettlement(table::GameManager& game);
  // The local chips when the table stopped at a wrong first show of the local user.
  std::vector<std::string> checkWrongShow(table::GameManager& game);

  // Resets the turn-gap tracking (a new round or a new scene).
  void reset() { mNoTurnSince = -1; }

 private:
  double mNoTurnSince = -1;
};

}  // namespace rummy::autoplay
