#pragma once
// One round of 13-card rummy as a model: the seats with their hands, groups and melds, the closed deck and
// the open pile, the cut joker, whose turn it is, the phase, each seat's flags and the deadline of a turn
// played by a user. It has no clock: every command carries the virtual time it happens at.
//
// Commands are the only way to change it (`apply`); each is checked against the rules and either applied
// whole, returning the events it caused, or refused with the reason, changing nothing. The same setup and
// the same commands always give the same events, so a round log replays exactly.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "round/CardPlaces.h"
#include "round/Commands.h"
#include "round/Events.h"
#include "rules/Card.h"
#include "rules/CutJoker.h"
#include "rules/Meld.h"
#include "rules/PlayerRules.h"

namespace rummy::round {

enum class Phase : int { Dealing, Turns, Show, Declarations, Settled };

constexpr std::string_view toString(Phase phase) {
  switch (phase) {
    case Phase::Dealing:
      return "dealing";
    case Phase::Turns:
      return "turns";
    case Phase::Show:
      return "show";
    case Phase::Declarations:
      return "declarations";
    case Phase::Settled:
      break;
  }
  return "settled";
}

// Why a command was refused.
enum class Refusal : int {
  None,
  BadSetup,    // the deck holds a card twice, too few cards, or a seat count other than 2 to 4
  WrongPhase,  // not at this point of the round
  UnknownSeat,
  SeatOut,  // the seat was dropped
  NotYourTurn,
  AlreadyDrawn,
  NotDrawn,
  HandFull,
  NothingToTake,    // no closed deck card, or no open card
  CardNotHeld,      // the card is not in the seat's hand
  NotAPermutation,  // a new hand order that is not the same cards, each once
  TooFewCards,      // a group of fewer than three cards
  AlreadyDeclared,
  MeldsNotTheHand,  // declared melds that are not exactly the seat's hand
  NotTimedOut,      // a time-out before the deadline, or for a turn with none
  AlreadyComputer,  // the computer plays the seat already
  NotComputer,      // the seat's user plays it already
};

std::string_view toString(Refusal refusal);

struct Outcome {
  Refusal refusal = Refusal::None;
  std::string reason;  // for people: logs, diagnostics
  std::vector<Event> events;

  bool accepted() const { return refusal == Refusal::None; }
};

struct RoundSetup {
  // How long a turn played by a user runs: the turn ring fills in this time and the turn then times out.
  static constexpr double TURN_TIME_OUT_SECONDS = 92.0;

  int seats = 4;
  int localSeat = 1;       // played by this device's user; 0 for none (every seat a computer)
  std::vector<Card> deck;  // the dealing order
  double turnSeconds = TURN_TIME_OUT_SECONDS;
  // Seats played by users of other devices whose turns this round times too (a table the server runs).
  std::vector<int> userSeats{};
  // A wrong first show puts the seat out and the others play on (a table of peers, where its user leaves
  // the room): the round drops the seat, as for `DropSeat` with its melds. Otherwise it stops the round.
  bool wrongShowPutsOut = false;
};

struct SeatState {
  int id = 0;
  bool isComputer = true;
  bool drawnThisTurn = false;
  bool drawnThisRound = false;
  bool dropped = false;
  bool declared = false;
  int roundPoints = 0;
  // The groups formed for the declaration, newest first, each in the order its cards were chosen.
  std::vector<std::vector<Card>> groups;
  // What the seat declared.
  std::vector<Meld> melds;
};

class Round {
 public:
  static constexpr int CARDS_PER_HAND = 13;
  // What a drop costs: before the seat's first take of the round, and after it.
  static constexpr int FIRST_DROP_POINTS = 20;
  static constexpr int MIDDLE_DROP_POINTS = 40;

  explicit Round(RoundSetup setup);

  Outcome apply(const Command& command, double now);
  // Whether `apply` would accept the command now; the round itself does not change.
  bool allows(const Command& command, double now) const;

  // ---- the round ----------------------------------------------------------------------------------------
  const RoundSetup& setup() const { return mSetup; }
  Phase phase() const { return mPhase; }
  bool dealt() const { return mDealt; }
  int seatCount() const { return static_cast<int>(mSeats.size()); }
  int localSeat() const { return mSetup.localSeat; }
  const SeatState& seat(int id) const { return mSeats.at(static_cast<std::size_t>(id - 1)); }
  bool hasSeat(int id) const { return id >= 1 && id <= seatCount(); }
  const std::vector<Card>& hand(int seat) const { return mPlaces.hand(seat); }
  // 0 while nobody has the turn.
  int turnSeat() const { return mTurnSeat; }
  std::optional<double> turnDeadline() const { return mDeadline; }
  // The seat that showed and is arranging its declaration (phase `Show`), else 0.
  int showingSeat() const { return mShowingSeat; }
  const CutJoker& cutJoker() const { return mCutJoker; }
  int winner() const { return mWinner; }
  int winnings() const { return mWinnings; }
  int wrongShowSeat() const { return mWrongShowSeat; }
  // What the round settled (the event it raised), once it is over.
  std::optional<RoundSettled> settlement() const;
  int declarations() const { return mDeclarations; }
  int refills() const { return mRefills; }
  // The seat that follows `seat`, skipping dropped seats; 0 when no other seat is in.
  int nextSeat(int seat) const;
  // The melds a seat declares when it names none: its groups, then the cards in no group.
  std::vector<Meld> groupedMelds(int seat) const;

  // ---- where the cards are ------------------------------------------------------------------------------
  const CardPlaces& places() const { return mPlaces; }
  std::optional<Card> deckTop() const { return mPlaces.deckTop(); }
  std::optional<Card> openCard() const { return mPlaces.openCard(); }
  // In the local seat's hand.
  bool isPlayerCard(const Card& card) const;
  bool isHandCard(const Card& card, int seat) const { return mPlaces.isIn(card, {Zone::Hand, seat}); }
  // The closed deck's top card, the only one a seat may take.
  bool isDeckCard(const Card& card) const { return deckTop() == card; }
  bool isInClosedDeck(const Card& card) const { return mPlaces.isIn(card, {Zone::ClosedDeck, 0}); }
  // The open card on top of the discard pile.
  bool isDiscardCard(const Card& card) const { return openCard() == card; }
  bool isInOpenPile(const Card& card) const { return mPlaces.isIn(card, {Zone::OpenPile, 0}); }
  // Face up on the table: the cut joker or a card of the open pile.
  bool isOpenCard(const Card& card) const { return isInOpenPile(card) || isCutJoker(card); }
  bool isCutJoker(const Card& card) const { return mPlaces.isIn(card, {Zone::CutJoker, 0}); }
  bool isShowCard(const Card& card) const;
  // The seat's group number of the card: 1 for the newest group, 2 the one before ...; -1 in none.
  int groupOf(int seat, const Card& card) const;

 private:
  Outcome handle(const Deal&, double now);
  Outcome handle(const BeginTurns&, double now);
  Outcome handle(const TakeDeckTop&, double now);
  Outcome handle(const TakeOpenCard&, double now);
  Outcome handle(const Reorder&, double now);
  Outcome handle(const Discard&, double now);
  Outcome handle(const Group&, double now);
  Outcome handle(const Show&, double now);
  Outcome handle(const Declare&, double now);
  Outcome handle(const TimeOut&, double now);
  Outcome handle(const DropSeat&, double now);
  Outcome handle(const HandToComputer&, double now);
  Outcome handle(const HandToUser&, double now);
  Outcome handle(const Drop&, double now);

  // The checks every take shares; `Refusal::None` when the seat may take a card now.
  Outcome checkTake(int seat) const;
  Outcome checkFinishTurn(int seat, const Card& card) const;
  SeatState& seatRef(int id) { return mSeats.at(static_cast<std::size_t>(id - 1)); }

  void takeDeckTop(int seat, Outcome& outcome);
  void takeOpenCard(int seat, int slot, Outcome& outcome);
  void discard(int seat, const Card& card, double now, Outcome& outcome);
  // After a take that emptied the closed deck: the pile under the open card becomes the new deck.
  void refillIfEmpty(Outcome& outcome);
  void giveTurn(int seat, double now, Outcome& outcome);
  void endTurns();
  // Whether the melds hold exactly the seat's hand, each card once.
  bool holdsHand(const std::vector<Meld>& melds, int seat) const;
  int seatsIn() const;
  void settleIfComplete(Outcome& outcome);
  void settle(int winner, int wrongShowSeat, Outcome& outcome);
  // Puts the seat out of the round: it loses the full count, the turn it held passes on, and a seat left
  // alone wins by default.
  void dropSeat(int seat, double now, Outcome& outcome, int points = PlayerRules::FULL_COUNT);

  RoundSetup mSetup;
  bool mSetupValid = false;
  CardPlaces mPlaces;
  std::vector<SeatState> mSeats;
  Phase mPhase = Phase::Dealing;
  bool mDealt = false;
  int mTurnSeat = 0;
  std::optional<double> mDeadline;
  int mShowingSeat = 0;
  CutJoker mCutJoker;
  int mDeclarations = 0;
  int mWinner = 0;
  int mWinnings = 0;
  int mWrongShowSeat = 0;
  int mRefills = 0;
  std::vector<std::string> mDealtOrder;  // the deck's codes as dealt: the refill's shared seed
};

}  // namespace rummy::round
