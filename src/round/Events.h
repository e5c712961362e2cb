#pragma once
// What an accepted command changed, in the order it happened. The presenter turns these into movements,
// sounds and hints; the round log records them.

#include <optional>
#include <variant>
#include <vector>

#include "round/Place.h"
#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::round {

// A card went from one place to another. `index` is its slot in a hand, else its position from the bottom
// of the pile or deck it joined.
struct CardMoved {
  Card card;
  Place from;
  Place to;
  int index = 0;
};

// The turn went to `seat`; `deadline` is the virtual time its turn runs out, for a seat played by its
// user (a computer seat never times out).
struct TurnChanged {
  int seat = 0;
  std::optional<double> deadline;
};

// The local seat's turn ran out; the moves it makes follow as their own events.
struct TurnTimedOut {
  int seat = 0;
};

struct HandReordered {
  int seat = 0;
};

// The seat's groups changed; its hand is now laid out groups first.
struct HandGrouped {
  int seat = 0;
};

// The closed deck ran dry and the pile under the open card became the new closed deck.
struct DeckRefilled {
  int cards = 0;
};

struct ShowStarted {
  int seat = 0;
  Card card;
};

struct SeatDeclared {
  int seat = 0;
  bool correct = false;
  bool first = false;  // the round's first declaration
  int points = 0;      // what the seat loses
  std::vector<Meld> melds;
};

struct SeatDropped {
  int seat = 0;
};

struct SeatHandedToComputer {
  int seat = 0;
};

struct SeatHandedToUser {
  int seat = 0;
};

// The round is over. `points` holds every seat's loss in seat order; `wrongShowSeat` is the seat whose
// wrong first show stopped the round (then there is no winner), else 0.
struct RoundSettled {
  int winner = 0;
  int winnings = 0;
  int wrongShowSeat = 0;
  std::vector<int> points;
};

using Event =
    std::variant<CardMoved, TurnChanged, TurnTimedOut, HandReordered, HandGrouped, DeckRefilled, ShowStarted,
                 SeatDeclared, SeatDropped, SeatHandedToComputer, RoundSettled, SeatHandedToUser>;

}  // namespace rummy::round
