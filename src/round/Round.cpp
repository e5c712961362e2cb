/*
 * Runs one round of rummy as a state machine driven by commands and answering with events. `apply`
 * picks the `handle` overload, which makes its checks before it changes state, so a refusal leaves
 * the round as it was. Play goes from the deal through the turns to a show, the declarations and
 * the settlement, though a drop can reopen the turns or end the round early. Helpers append to the
 * caller's outcome, which keeps the events in order. Time comes in as `now`; no clock is read.
 */
#include "round/Round.h"

#include <algorithm>
#include <type_traits>

#include "round/ClosedDeckRefill.h"
#include "rules/PlayerRules.h"

namespace rummy::round {

namespace {

constexpr int MIN_SEATS = 2;
constexpr int MAX_SEATS = 4;
constexpr int GROUP_MIN_CARDS = 3;

Outcome refuse(Refusal refusal, std::string reason) {
  return Outcome{refusal, std::move(reason), {}};
}

bool sameCards(const std::vector<Card>& a, const std::vector<Card>& b) {
  // The sizes are compared first because `is_permutation` with three iterators reads as many cards
  // from `b` as `a` has and would run past a shorter `b`.
  return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin());
}

bool hasDuplicates(const std::vector<Card>& cards) {
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (std::find(cards.begin() + static_cast<std::ptrdiff_t>(i) + 1, cards.end(), cards[i]) != cards.end())
      return true;
  return false;
}

}  // namespace

std::string_view toString(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "none";
    case Refusal::BadSetup:
      return "badSetup";
    case Refusal::WrongPhase:
      return "wrongPhase";
    case Refusal::UnknownSeat:
      return "unknownSeat";
    case Refusal::SeatOut:
      return "seatOut";
    case Refusal::NotYourTurn:
      return "notYourTurn";
    case Refusal::AlreadyDrawn:
      return "alreadyDrawn";
    case Refusal::NotDrawn:
      return "notDrawn";
    case Refusal::HandFull:
      return "handFull";
    case Refusal::NothingToTake:
      return "nothingToTake";
    case Refusal::CardNotHeld:
      return "cardNotHeld";
    case Refusal::NotAPermutation:
      return "notAPermutation";
    case Refusal::TooFewCards:
      return "tooFewCards";
    case Refusal::AlreadyDeclared:
      return "alreadyDeclared";
    case Refusal::MeldsNotTheHand:
      return "meldsNotTheHand";
    case Refusal::NotTimedOut:
      return "notTimedOut";
    case Refusal::AlreadyComputer:
      return "alreadyComputer";
    case Refusal::NotComputer:
      break;
  }
  return "notComputer";
}

Round::Round(RoundSetup setup) : mSetup(std::move(setup)) {
  const bool seatsOk = mSetup.seats >= MIN_SEATS && mSetup.seats <= MAX_SEATS;
  const int seats = seatsOk ? mSetup.seats : 0;
  for (int id = 1; id <= seats; ++id) {
    SeatState seat;
    seat.id = id;
    // Seats that are neither the local one nor listed in `userSeats` are the computer's; a
    // `localSeat` of 0 matches no id, which gives a round without a local seat.
    seat.isComputer = id != mSetup.localSeat && std::find(mSetup.userSeats.begin(), mSetup.userSeats.end(),
                                                          id) == mSetup.userSeats.end();
    mSeats.push_back(seat);
  }
  // `reset` runs only with a usable seat count and fails on a repeated card. The deck needs two
  // cards beyond the hands, for the open card and the cut joker: four seats with 13 each take at
  // least 54.
  mSetupValid = seatsOk && mPlaces.reset(mSetup.deck, seats) &&
                static_cast<int>(mSetup.deck.size()) >= seats * CARDS_PER_HAND + 2 && mSetup.localSeat >= 0 &&
                mSetup.localSeat <= seats &&
                std::all_of(mSetup.userSeats.begin(), mSetup.userSeats.end(),
                            [seats](int seat) { return seat >= 1 && seat <= seats; });
  // A later test can fail after `reset` has placed the deck, so the cards are taken out again.
  if (!mSetupValid) mPlaces.reset({}, seats);
}

Outcome Round::apply(const Command& command, double now) {
  return std::visit([&](const auto& c) { return handle(c, now); }, command);
}

bool Round::allows(const Command& command, double now) const {
  // A round is small (106 cards at most): trying the command on a copy keeps one set of checks.
  Round trial(*this);
  return trial.apply(command, now).accepted();
}

// ---- questions
// ---------------------------------------------------------------------------------------------

int Round::nextSeat(int seat) const {
  // Walks round the table from the next id and skips dropped seats: with four seats and `seat` 3
  // the candidates are 4, 1 and 2. The seat itself is no candidate, so 0 means that nobody else is
  // in.
  const int n = seatCount();
  for (int step = 1; step < n; ++step) {
    const int candidate = (seat - 1 + step) % n + 1;
    if (!mSeats[static_cast<std::size_t>(candidate - 1)].dropped) return candidate;
  }
  return 0;
}

bool Round::isPlayerCard(const Card& card) const {
  return mSetup.localSeat != 0 && isHandCard(card, mSetup.localSeat);
}

bool Round::isShowCard(const Card& card) const {
  const std::optional<Place> place = mPlaces.placeOf(card);
  return place && place->zone == Zone::ShowCard;
}

// Groups are numbered from 1 in their stored order, so the newest is 1; -1 stands for an unknown
// seat and for a card in no group alike.
int Round::groupOf(int seat, const Card& card) const {
  if (!hasSeat(seat)) return -1;
  const auto& groups = this->seat(seat).groups;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (std::find(groups[g].begin(), groups[g].end(), card) != groups[g].end())
      return static_cast<int>(g) + 1;
  return -1;
}

int Round::seatsIn() const {
  return static_cast<int>(
      std::count_if(mSeats.begin(), mSeats.end(), [](const SeatState& s) { return !s.dropped; }));
}

// Builds a declaration from the seat's groups, with the cards left over as one last meld. It
// covers the hand once, as `holdsHand` demands, as long as the groups name only cards of the hand
// and do not overlap.
std::vector<Meld> Round::groupedMelds(int seat) const {
  std::vector<Meld> melds;
  for (const std::vector<Card>& group : this->seat(seat).groups) melds.emplace_back(group);
  Meld loose;
  for (const Card& card : hand(seat))
    if (groupOf(seat, card) < 0) loose.addCard(card);
  if (loose.getCardCount() > 0) melds.push_back(loose);
  return melds;
}

// ---- the deal
// ----------------------------------------------------------------------------------------------

Outcome Round::handle(const Deal&, double) {
  if (!mSetupValid)
    return refuse(Refusal::BadSetup,
                  "a deal needs 2 to 4 seats and a deck of distinct cards, enough for every hand");
  if (mDealt) return refuse(Refusal::WrongPhase, "the cards are dealt already");
  Outcome outcome;
  const int seats = seatCount();
  // Deals one card at a time round the table: with three seats cards 0, 1 and 2 of the deck go to
  // seats 1, 2 and 3 and card 3 to seat 1 again. After the 39 cards of the hands, card 39 is the
  // open card and card 40 the cut joker.
  for (int k = 0; k < seats * CARDS_PER_HAND; ++k)
    outcome.events.emplace_back(mPlaces.move(*mPlaces.deckTop(), {Zone::Hand, k % seats + 1}));
  outcome.events.emplace_back(mPlaces.move(*mPlaces.deckTop(), {Zone::OpenPile, 0}));
  const Card cut = *mPlaces.deckTop();
  outcome.events.emplace_back(mPlaces.move(cut, {Zone::CutJoker, 0}));
  mCutJoker = CutJoker::fromCard(cut);
  mDealtOrder.clear();
  // Taken from the setup and not from the closed deck, which has shrunk by now: the refill's seed
  // needs the order of the whole deck.
  for (const Card& card : mSetup.deck) mDealtOrder.push_back(card.toCode());
  // The phase stays `Dealing`; this flag is what lets `BeginTurns` through and keeps a second deal
  // out.
  mDealt = true;
  return outcome;
}

Outcome Round::handle(const BeginTurns& c, double now) {
  if (mPhase != Phase::Dealing || !mDealt)
    return refuse(Refusal::WrongPhase, "turns begin once the cards are dealt");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  // A seat can be dropped before the turns begin, since `DropSeat` is accepted in the dealing
  // phase.
  if (seat(c.seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  Outcome outcome;
  mPhase = Phase::Turns;
  giveTurn(c.seat, now, outcome);
  return outcome;
}

// ---- turns
// -------------------------------------------------------------------------------------------------

Outcome Round::checkTake(int seat) const {
  if (mPhase != Phase::Turns) return refuse(Refusal::WrongPhase, "cards are taken only during the turns");
  if (!hasSeat(seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(seat));
  if (this->seat(seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  if (mTurnSeat != seat) return refuse(Refusal::NotYourTurn, "it is not this seat's turn");
  if (this->seat(seat).drawnThisTurn) return refuse(Refusal::AlreadyDrawn, "one card per turn");
  if (static_cast<int>(hand(seat).size()) > CARDS_PER_HAND)
    return refuse(Refusal::HandFull, "the hand is full");
  return {};
}

Outcome Round::checkFinishTurn(int seat, const Card& card) const {
  if (mPhase != Phase::Turns) return refuse(Refusal::WrongPhase, "the round is not in its turns");
  if (!hasSeat(seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(seat));
  if (this->seat(seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  if (mTurnSeat != seat) return refuse(Refusal::NotYourTurn, "it is not this seat's turn");
  // A seat ends its turn with one card over the 13 of a hand, so giving one up, to the pile or for
  // a show, brings it back to 13.
  if (!this->seat(seat).drawnThisTurn || static_cast<int>(hand(seat).size()) <= CARDS_PER_HAND)
    return refuse(Refusal::NotDrawn, "the seat must take a card first");
  if (!isHandCard(card, seat))
    return refuse(Refusal::CardNotHeld, card.toString() + " is not in the seat's hand");
  return {};
}

Outcome Round::handle(const TakeDeckTop& c, double) {
  if (Outcome check = checkTake(c.seat); !check.accepted()) return check;
  if (!mPlaces.deckTop()) return refuse(Refusal::NothingToTake, "the closed deck is empty");
  Outcome outcome;
  takeDeckTop(c.seat, outcome);
  return outcome;
}

Outcome Round::handle(const TakeOpenCard& c, double) {
  if (Outcome check = checkTake(c.seat); !check.accepted()) return check;
  if (!mPlaces.openCard()) return refuse(Refusal::NothingToTake, "there is no open card");
  Outcome outcome;
  takeOpenCard(c.seat, c.slot, outcome);
  return outcome;
}

void Round::takeDeckTop(int seat, Outcome& outcome) {
  outcome.events.emplace_back(mPlaces.move(*mPlaces.deckTop(), {Zone::Hand, seat}));
  seatRef(seat).drawnThisTurn = true;
  seatRef(seat).drawnThisRound = true;
  // Refills straight after the take, so the next seat finds a top card; the taken card's move
  // stands before the refill's moves in the events.
  refillIfEmpty(outcome);
}

void Round::takeOpenCard(int seat, int slot, Outcome& outcome) {
  outcome.events.emplace_back(mPlaces.move(*mPlaces.openCard(), {Zone::Hand, seat}, slot));
  seatRef(seat).drawnThisTurn = true;
  seatRef(seat).drawnThisRound = true;
}

Outcome Round::handle(const Discard& c, double now) {
  if (Outcome check = checkFinishTurn(c.seat, c.card); !check.accepted()) return check;
  Outcome outcome;
  discard(c.seat, c.card, now, outcome);
  return outcome;
}

void Round::discard(int seat, const Card& card, double now, Outcome& outcome) {
  outcome.events.emplace_back(mPlaces.move(card, {Zone::OpenPile, 0}));
  SeatState& state = seatRef(seat);
  state.drawnThisTurn = false;
  // The card has left the hand, so no group may still name it: `groupedMelds` would declare it and
  // `holdsHand` would refuse the melds. Groups left empty go too.
  for (std::vector<Card>& group : state.groups) std::erase(group, card);
  std::erase_if(state.groups, [](const std::vector<Card>& g) { return g.empty(); });
  const int next = nextSeat(seat);
  giveTurn(next == 0 ? seat : next, now, outcome);
}

void Round::refillIfEmpty(Outcome& outcome) {
  // With fewer than two cards there is nothing under the open card to reuse, and the closed deck
  // stays empty; `TimeOut` then takes the open card instead.
  if (mPlaces.deckTop() || mPlaces.openPile().size() < 2) return;
  const std::vector<Card> order = ClosedDeckRefill::refill(mPlaces.openPile(), mDealtOrder, mRefills);
  mRefills += 1;
  // `refill` puts the new top card last and each move lays its card on top. The open card is not
  // in the list and stays on the pile.
  for (const Card& card : order) outcome.events.emplace_back(mPlaces.move(card, {Zone::ClosedDeck, 0}));
  outcome.events.emplace_back(DeckRefilled{static_cast<int>(order.size())});
}

void Round::giveTurn(int seat, double now, Outcome& outcome) {
  mTurnSeat = seat;
  SeatState& state = seatRef(seat);
  state.drawnThisTurn = false;
  // A seat the computer plays keeps no deadline, so `TimeOut` is refused for it. For a user's
  // seat, `now` 100 and 30 turn seconds give 130.
  mDeadline.reset();
  if (!state.isComputer) mDeadline = now + mSetup.turnSeconds;
  outcome.events.emplace_back(TurnChanged{seat, mDeadline});
}

void Round::endTurns() {
  mTurnSeat = 0;
  mDeadline.reset();
}

Outcome Round::handle(const TimeOut& c, double now) {
  if (mPhase != Phase::Turns) return refuse(Refusal::WrongPhase, "the round is not in its turns");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (mTurnSeat != c.seat) return refuse(Refusal::NotYourTurn, "it is not this seat's turn");
  // Accepted from the exact moment of the deadline on. A dropped seat needs no check here because
  // `dropSeat` has passed its turn on.
  if (!mDeadline || now < *mDeadline) return refuse(Refusal::NotTimedOut, "the turn has not run out");
  Outcome outcome;
  outcome.events.emplace_back(TurnTimedOut{c.seat});
  std::optional<Card> toDiscard;
  if (seat(c.seat).drawnThisTurn) {
    toDiscard = hand(c.seat).back();
  } else if (mPlaces.deckTop()) {
    // Noted before the take, since afterwards `deckTop` is the card beneath or, after a refill, a
    // new one.
    toDiscard = mPlaces.deckTop();
    takeDeckTop(c.seat, outcome);
  } else if (mPlaces.openCard()) {
    toDiscard = mPlaces.openCard();
    takeOpenCard(c.seat, -1, outcome);
  }
  if (toDiscard) {
    discard(c.seat, *toDiscard, now, outcome);
  } else {
    const int next = nextSeat(c.seat);
    giveTurn(next == 0 ? c.seat : next, now, outcome);
  }
  return outcome;
}

// ---- the hand
// ----------------------------------------------------------------------------------------------

Outcome Round::handle(const Reorder& c, double) {
  if (!mDealt || mPhase == Phase::Settled) return refuse(Refusal::WrongPhase, "there is no hand to reorder");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (seat(c.seat).declared) return refuse(Refusal::AlreadyDeclared, "the seat has declared");
  if (!sameCards(c.order, hand(c.seat)) || hasDuplicates(c.order))
    return refuse(Refusal::NotAPermutation, "a new order must hold the hand's cards, each once");
  mPlaces.reorderHand(c.seat, c.order);
  Outcome outcome;
  outcome.events.emplace_back(HandReordered{c.seat});
  return outcome;
}

Outcome Round::handle(const Group& c, double) {
  // While a show is open only the showing seat may arrange its cards; once its declaration has
  // opened the others', any seat may that is still in and has not declared.
  const bool arranging = (mPhase == Phase::Show && c.seat == mShowingSeat) || mPhase == Phase::Declarations;
  if (mPhase != Phase::Show && mPhase != Phase::Declarations)
    return refuse(Refusal::WrongPhase, "cards are grouped only for a declaration");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (!arranging) return refuse(Refusal::NotYourTurn, "the showing seat declares first");
  if (seat(c.seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  if (seat(c.seat).declared) return refuse(Refusal::AlreadyDeclared, "the seat has declared");
  if (static_cast<int>(c.cards.size()) < GROUP_MIN_CARDS)
    return refuse(Refusal::TooFewCards, "Select at least 3 cards to group");
  if (hasDuplicates(c.cards)) return refuse(Refusal::NotAPermutation, "a card is in the group twice");
  for (const Card& card : c.cards)
    if (!isHandCard(card, c.seat))
      return refuse(Refusal::CardNotHeld, card.toString() + " is not in the seat's hand");

  SeatState& state = seatRef(c.seat);
  // A group that loses a card to the new one dissolves whole; the new group goes first.
  std::erase_if(state.groups, [&](const std::vector<Card>& group) {
    return std::any_of(group.begin(), group.end(), [&](const Card& card) {
      return std::find(c.cards.begin(), c.cards.end(), card) != c.cards.end();
    });
  });
  state.groups.insert(state.groups.begin(), c.cards);
  // The hand is laid out anew, loose cards last in their old order. With groups ABC and DEF and
  // loose G and H, grouping CGH dissolves ABC, and the hand becomes C G H D E F A B.
  std::vector<Card> order;
  for (const std::vector<Card>& group : state.groups) order.insert(order.end(), group.begin(), group.end());
  for (const Card& card : hand(c.seat))
    if (groupOf(c.seat, card) < 0) order.push_back(card);
  mPlaces.reorderHand(c.seat, std::move(order));
  Outcome outcome;
  outcome.events.emplace_back(HandGrouped{c.seat});
  return outcome;
}

// ---- show and declarations
// ---------------------------------------------------------------------------------

Outcome Round::handle(const Show& c, double) {
  if (Outcome check = checkFinishTurn(c.seat, c.card); !check.accepted()) return check;
  Outcome outcome;
  // The hand is not judged yet: the card goes face down, 13 stay, and `Declare` decides whether
  // the show was right.
  outcome.events.emplace_back(mPlaces.move(c.card, {Zone::ShowCard, c.seat}));
  mPhase = Phase::Show;
  mShowingSeat = c.seat;
  endTurns();
  outcome.events.emplace_back(ShowStarted{c.seat, c.card});
  return outcome;
}

// The rule for any declaration: the melds' cards, taken together, are the seat's hand with no card
// missing, extra or repeated. How they are split and ordered does not count here.
bool Round::holdsHand(const std::vector<Meld>& melds, int seat) const {
  std::vector<Card> cards;
  for (const Meld& meld : melds)
    cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
  return sameCards(cards, hand(seat)) && !hasDuplicates(cards);
}

Outcome Round::handle(const Declare& c, double now) {
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  const SeatState& state = seat(c.seat);
  if (state.dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  if (state.declared) return refuse(Refusal::AlreadyDeclared, "the seat has declared");
  switch (mPhase) {
    case Phase::Turns:
      // A computer seat shows by declaring its whole hand straight after its take.
      if (mTurnSeat != c.seat) return refuse(Refusal::NotYourTurn, "it is not this seat's turn");
      if (!state.drawnThisTurn) return refuse(Refusal::NotDrawn, "the seat must take a card first");
      break;
    case Phase::Show:
      if (c.seat != mShowingSeat) return refuse(Refusal::NotYourTurn, "the showing seat declares first");
      break;
    case Phase::Declarations:
      break;
    default:
      return refuse(Refusal::WrongPhase, "there is nothing to declare");
  }
  std::vector<Meld> melds = c.melds ? *c.melds : groupedMelds(c.seat);
  if (!holdsHand(melds, c.seat))
    return refuse(Refusal::MeldsNotTheHand, "the declared melds must hold exactly the seat's hand");

  Outcome outcome;
  const bool correct = PlayerRules::isShow(melds, mCutJoker);
  // A wrong first declaration is not counted on either path below, so after a seat is put out the
  // next seat to declare is again the first.
  const bool first = mDeclarations == 0;
  SeatState& declarer = seatRef(c.seat);
  declarer.melds = melds;
  if (first && !correct && mSetup.wrongShowPutsOut) {
    // The seat leaves the table as every other peer sees it leave: put out with the melds it declared,
    // the turn it held passing on.
    dropSeat(c.seat, now, outcome);
    return outcome;
  }
  declarer.declared = true;
  if (first && !correct) {
    // Here the round stops instead: the declarer takes the full count and `settle` gets 0 as
    // winner, so nobody wins anything.
    declarer.roundPoints = PlayerRules::FULL_COUNT;
    outcome.events.emplace_back(SeatDeclared{c.seat, false, true, PlayerRules::FULL_COUNT, melds});
    settle(0, c.seat, outcome);
    return outcome;
  }
  endTurns();
  mShowingSeat = 0;
  // A first declaration that gets this far is correct, so the winner loses 0; a later one may be
  // wrong and is counted by its melds.
  declarer.roundPoints = correct ? 0 : PlayerRules::getLosingPoints(melds, mCutJoker);
  mDeclarations += 1;
  if (first) {
    mWinner = c.seat;
    mPhase = Phase::Declarations;
  }
  outcome.events.emplace_back(SeatDeclared{c.seat, correct, first, declarer.roundPoints, std::move(melds)});
  settleIfComplete(outcome);
  return outcome;
}

void Round::settleIfComplete(Outcome& outcome) {
  // Lets `dropSeat` call this in any phase: before the first correct declaration there is no
  // winner to settle for.
  if (mPhase != Phase::Declarations) return;
  const bool all =
      std::all_of(mSeats.begin(), mSeats.end(), [](const SeatState& s) { return s.dropped || s.declared; });
  if (all) settle(mWinner, 0, outcome);
}

std::optional<RoundSettled> Round::settlement() const {
  if (mPhase != Phase::Settled) return std::nullopt;
  RoundSettled settled{mWinner, mWinnings, mWrongShowSeat, {}};
  for (const SeatState& s : mSeats) settled.points.push_back(s.roundPoints);
  return settled;
}

void Round::settle(int winner, int wrongShowSeat, Outcome& outcome) {
  mPhase = Phase::Settled;
  endTurns();
  mShowingSeat = 0;
  mWinner = winner;
  mWrongShowSeat = wrongShowSeat;
  mWinnings = 0;
  RoundSettled settled{winner, 0, wrongShowSeat, {}};
  for (const SeatState& s : mSeats) {
    settled.points.push_back(s.roundPoints);
    // The winner gets the losses of all other seats, dropped ones included: losses of 0, 25 and 80
    // with seat 1 winning make 105. Without a winner the sum stays 0.
    if (winner != 0 && s.id != winner) mWinnings += s.roundPoints;
  }
  settled.winnings = mWinnings;
  outcome.events.emplace_back(std::move(settled));
}

// ---- seats
// -------------------------------------------------------------------------------------------------

Outcome Round::handle(const DropSeat& c, double now) {
  // Unlike `Drop`, this needs neither the turn nor the turns phase, since a seat may leave at any
  // time before the settlement.
  if (mPhase == Phase::Settled) return refuse(Refusal::WrongPhase, "the round is over");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (seat(c.seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round already");
  if (c.melds && !holdsHand(*c.melds, c.seat))
    return refuse(Refusal::MeldsNotTheHand, "the melds of a wrong show must hold exactly the seat's hand");
  Outcome outcome;
  if (c.melds) seatRef(c.seat).melds = *c.melds;
  dropSeat(c.seat, now, outcome);
  return outcome;
}

// Puts a seat out for `DropSeat`, `Drop` and a wrong first show. Its hand and its show card stay
// where they are, so a refill, which draws on the open pile alone, does not bring them back.
void Round::dropSeat(int seat, double now, Outcome& outcome, int points) {
  SeatState& state = seatRef(seat);
  state.dropped = true;
  state.roundPoints = points;
  outcome.events.emplace_back(SeatDropped{seat});
  // Comes before the turn is passed on: a round with one seat left is settled in whatever phase it
  // is, and no new turn may begin.
  if (seatsIn() == 1) {
    // The seat left alone wins by default; its hand is its one meld unless it declared.
    const auto last =
        std::find_if(mSeats.begin(), mSeats.end(), [](const SeatState& s) { return !s.dropped; });
    if (!last->declared) last->melds = groupedMelds(last->id);
    settle(last->id, 0, outcome);
    return;
  }
  // During a show the turn seat is 0 already, so the showing seat counts as the holder. Its drop
  // reopens the turns: if seat 2 of four is put out, seat 3 gets a fresh turn.
  const bool heldTheTurn =
      (mPhase == Phase::Turns && mTurnSeat == seat) || (mPhase == Phase::Show && mShowingSeat == seat);
  if (heldTheTurn) {
    mPhase = Phase::Turns;
    mShowingSeat = 0;
    giveTurn(nextSeat(seat), now, outcome);
  }
  settleIfComplete(outcome);
}

Outcome Round::handle(const HandToComputer& c, double) {
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (seat(c.seat).isComputer)
    return refuse(Refusal::AlreadyComputer, "the computer plays this seat already");
  seatRef(c.seat).isComputer = true;
  // The turn itself goes on; only its deadline goes, without which `TimeOut` is refused.
  if (mTurnSeat == c.seat) mDeadline.reset();
  Outcome outcome;
  outcome.events.emplace_back(SeatHandedToComputer{c.seat});
  return outcome;
}

Outcome Round::handle(const HandToUser& c, double now) {
  if (mPhase == Phase::Settled) return refuse(Refusal::WrongPhase, "the round is over");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (seat(c.seat).dropped) return refuse(Refusal::SeatOut, "the seat is out of the round");
  if (!seat(c.seat).isComputer) return refuse(Refusal::NotComputer, "the seat's user plays it already");
  seatRef(c.seat).isComputer = false;
  Outcome outcome;
  outcome.events.emplace_back(SeatHandedToUser{c.seat});
  // The running turn gets the full time again and not what was left, and a `TurnChanged` for the
  // same seat announces the new deadline. In other phases there is no turn to time.
  if (mPhase == Phase::Turns && mTurnSeat == c.seat) {
    mDeadline = now + mSetup.turnSeconds;
    outcome.events.emplace_back(TurnChanged{c.seat, mDeadline});
  }
  return outcome;
}

Outcome Round::handle(const Drop& c, double now) {
  if (mPhase != Phase::Turns) return refuse(Refusal::WrongPhase, "a seat drops only in the turns");
  if (!hasSeat(c.seat)) return refuse(Refusal::UnknownSeat, "no seat " + std::to_string(c.seat));
  if (mTurnSeat != c.seat) return refuse(Refusal::NotYourTurn, "it is not this seat's turn");
  if (seat(c.seat).drawnThisTurn) return refuse(Refusal::AlreadyDrawn, "a seat drops before it takes a card");
  Outcome outcome;
  // `drawnThisRound` is set by either take, also by one that a time-out made, so a seat whose
  // first turn ran out that way pays the middle drop afterwards.
  dropSeat(c.seat, now, outcome, seat(c.seat).drawnThisRound ? MIDDLE_DROP_POINTS : FIRST_DROP_POINTS);
  return outcome;
}

}  // namespace rummy::round
