#pragma once
// The round as one seat knows it: what a device at a table the server runs holds, built from the events its
// seat was sent (`seenBy`), or given whole as a snapshot (`of`) to a user who comes back. It knows its own
// hand card by card, of the other seats only how many cards they hold and what they declared, the open pile,
// the cut joker, how many cards the closed deck holds, whose turn it is, the phase and the results.

#include <optional>
#include <vector>

#include "round/Round.h"
#include "round/SeatSight.h"

namespace rummy::round {

struct SeatInView {
  int handSize = 0;
  bool isComputer = true;
  bool dropped = false;
  bool declared = false;
  bool showCardDown = false;  // its show card lies face down on the table
  int roundPoints = 0;
  std::vector<Meld> melds;
};

// Everything a view holds, as the wire carries a snapshot.
struct RoundViewState {
  int seat = 0;
  std::vector<SeatInView> seats;
  std::vector<Card> hand;
  std::optional<Card> showCard;
  std::vector<Card> openPile;
  std::optional<Card> cutJoker;
  int closedDeckSize = 0;
  Phase phase = Phase::Dealing;
  int turnSeat = 0;
  std::optional<double> turnDeadline;
  int showingSeat = 0;
  std::optional<RoundSettled> settlement;
};

class RoundView {
 public:
  // Before the deal: `deckSize` cards in the closed deck, the users' seats the others are computer seats.
  RoundView(int seats, int seat, const std::vector<int>& userSeats, int deckSize);
  // What `seat` knows of the round as it is now.
  static RoundView of(const Round& round, int seat);
  // A snapshot as received; false from `valid` when it cannot be a view of a round.
  explicit RoundView(RoundViewState state) : mState(std::move(state)) {}
  const RoundViewState& state() const { return mState; }
  bool valid() const;

  // Follows one event; false (and the view unchanged) when it does not fit what the seat knows, such as a
  // card moved from a place it is not in.
  bool apply(const SeenEvent& event);

  int seat() const { return mState.seat; }
  int seatCount() const { return static_cast<int>(mState.seats.size()); }
  const SeatInView& seatView(int seat) const { return mState.seats.at(static_cast<std::size_t>(seat - 1)); }
  // The seat's own hand, in the order its events put it.
  const std::vector<Card>& hand() const { return mState.hand; }
  std::optional<Card> showCard() const { return mState.showCard; }
  // Bottom first.
  const std::vector<Card>& openPile() const { return mState.openPile; }
  std::optional<Card> cutJoker() const { return mState.cutJoker; }
  int closedDeckSize() const { return mState.closedDeckSize; }
  Phase phase() const { return mState.phase; }
  int turnSeat() const { return mState.turnSeat; }
  // As the last turn event gave it.
  std::optional<double> turnDeadline() const { return mState.turnDeadline; }
  int showingSeat() const { return mState.showingSeat; }
  const std::optional<RoundSettled>& settlement() const { return mState.settlement; }

  bool operator==(const RoundView&) const;

 private:
  bool applyEvent(const Event& event);
  bool move(const std::optional<Card>& card, const Place& from, const Place& to, int index);
  SeatInView& seatRef(int seat) { return mState.seats.at(static_cast<std::size_t>(seat - 1)); }
  bool hasSeat(int seat) const { return seat >= 1 && seat <= seatCount(); }

  RoundViewState mState;
};

}  // namespace rummy::round
