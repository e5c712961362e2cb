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

class RoundView {
 public:
  // Before the deal: `deckSize` cards in the closed deck, the users' seats the others are computer seats.
  RoundView(int seats, int seat, const std::vector<int>& userSeats, int deckSize);
  // What `seat` knows of the round as it is now.
  static RoundView of(const Round& round, int seat);

  // Follows one event; false (and the view unchanged) when it does not fit what the seat knows, such as a
  // card moved from a place it is not in.
  bool apply(const SeenEvent& event);

  int seat() const { return mSeat; }
  int seatCount() const { return static_cast<int>(mSeats.size()); }
  const SeatInView& seatView(int seat) const { return mSeats.at(static_cast<std::size_t>(seat - 1)); }
  // The seat's own hand, in the order its events put it.
  const std::vector<Card>& hand() const { return mHand; }
  std::optional<Card> showCard() const { return mShowCard; }
  // Bottom first.
  const std::vector<Card>& openPile() const { return mOpenPile; }
  std::optional<Card> cutJoker() const { return mCutJoker; }
  int closedDeckSize() const { return mClosedDeckSize; }
  Phase phase() const { return mPhase; }
  int turnSeat() const { return mTurnSeat; }
  // As the last turn event gave it.
  std::optional<double> turnDeadline() const { return mDeadline; }
  int showingSeat() const { return mShowingSeat; }
  const std::optional<RoundSettled>& settlement() const { return mSettled; }

  bool operator==(const RoundView&) const;

 private:
  bool applyEvent(const Event& event);
  bool move(const std::optional<Card>& card, const Place& from, const Place& to, int index);
  SeatInView& seatRef(int seat) { return mSeats.at(static_cast<std::size_t>(seat - 1)); }
  bool hasSeat(int seat) const { return seat >= 1 && seat <= seatCount(); }

  int mSeat;
  std::vector<SeatInView> mSeats;
  std::vector<Card> mHand;
  std::optional<Card> mShowCard;
  std::vector<Card> mOpenPile;
  std::optional<Card> mCutJoker;
  int mClosedDeckSize = 0;
  Phase mPhase = Phase::Dealing;
  int mTurnSeat = 0;
  std::optional<double> mDeadline;
  int mShowingSeat = 0;
  std::optional<RoundSettled> mSettled;
};

}  // namespace rummy::round
