#pragma once
// The table's presenter: every event of a round's outcome becomes what the table shows (card movements,
// seat panels, turn rings, buttons, hints, the flying coins and the result screen), in one visitor with
// one case per event kind. It holds no rule and nothing of the round: beyond the event, it asks the model.
// The controller (`GameManager`) sends the moves and hands every outcome here. Where a move came from
// changes only how it is shown: a card the user dropped at its slot does not fly there, and another peer's
// moves are shown as that peer's.

#include <cstddef>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Sequence.h"
#include "round/Events.h"
#include "round/Round.h"

namespace rummy::table {

class GameManager;

// How the moves of an outcome reached the table.
struct MoveSource {
  bool remote = false;  // another peer's move, relayed by the online session
  bool placed = false;  // the user put the card where it goes (a drop or a drag within the hand)
};

class TablePresenter {
 public:
  explicit TablePresenter(GameManager& game) : mGame(game) {}

  // Shows every event of the outcome (none when it was refused).
  void present(const round::Outcome& outcome, MoveSource source = {});
  // The deal: the hands card by card, the open card, the cut joker and the closed deck's top card, then
  // the first turn.
  platform::Sequence presentDeal(std::vector<round::Event> deal);
  // A time-out's automatic move, made by the round at once: the take, then the discard a moment later.
  platform::Sequence presentTimeOut(round::Outcome outcome);
  // The settlement's results: the coins fly from the losers to the winner, then the result screen.
  void showResults(const round::RoundSettled& settled);

  // Raised after each event was shown (what it started may still be moving); the tests watch it.
  static inline platform::Event<GameManager*, const round::Event&> mShown;

 private:
  // What the events before one in the same outcome did, where it changes how that one is shown.
  struct Showing {
    MoveSource source;
    bool dealing = false;
    int discardedBy = 0;  // the seat that discarded, before the turn passed on
    bool seatLeft = false;
  };
  void present(const std::vector<round::Event>& events, std::size_t from, std::size_t to, Showing& showing);

  void show(const round::CardMoved& moved, Showing& showing);
  void show(const round::TurnChanged& changed, Showing& showing);
  void show(const round::TurnTimedOut& timedOut, Showing& showing);
  void show(const round::HandReordered& reordered, Showing& showing);
  void show(const round::HandGrouped& grouped, Showing& showing);
  void show(const round::DeckRefilled& refilled, Showing& showing);
  void show(const round::ShowStarted& started, Showing& showing);
  void show(const round::SeatDeclared& declared, Showing& showing);
  void show(const round::SeatDropped& dropped, Showing& showing);
  void show(const round::SeatHandedToComputer& handed, Showing& showing);
  void show(const round::SeatHandedToUser& handed, Showing& showing);
  void show(const round::RoundSettled& settled, Showing& showing);

  // The kinds of card movement.
  void showDealt(const round::CardMoved& moved);
  void showLocalTake(const round::CardMoved& moved, const Showing& showing);
  void showOtherTake(const round::CardMoved& moved);
  void showDiscard(const round::CardMoved& moved, const Showing& showing);
  void showLocalDeclaration(const round::SeatDeclared& declared);

  platform::Sequence animateWinnings(round::RoundSettled settled);
  void declareResults(const round::RoundSettled& settled);

  GameManager& mGame;
};

}  // namespace rummy::table
