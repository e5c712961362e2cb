/*
 * Keeps one seat's view of a round: its own cards by face, the other hands as counts, and what
 * lies open on the table. `of` takes the view from a full round, and `apply` moves it on by one
 * event, working on a copy so that an event that does not fit changes nothing. Card moves end in
 * `move`, all other events in `applyEvent`. `valid` checks that a view is consistent in itself,
 * and the comparison tells whether two views agree on all but the order of the own hand.
 */
#include "round/RoundView.h"

#include <algorithm>
#include <type_traits>

namespace rummy::round {

namespace {

// The form of `std::equal` with both ends also compares the lengths, so a list that is merely the
// start of the other is not equal. The order of the melds and of the cards within each counts.
bool sameMelds(const std::vector<Meld>& a, const std::vector<Meld>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Meld& x, const Meld& y) { return x.getAllCards() == y.getAllCards(); });
}

// Two views without a settlement agree; when just one has it they differ. The fields are read
// after both are known to be present.
bool sameSettlement(const std::optional<RoundSettled>& a, const std::optional<RoundSettled>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->winner == b->winner && a->winnings == b->winnings && a->wrongShowSeat == b->wrongShowSeat &&
         a->points == b->points;
}

}  // namespace

RoundView::RoundView(int seats, int seat, const std::vector<int>& userSeats, int deckSize) {
  mState.seat = seat;
  // A negative count becomes zero, as the conversion to an unsigned size would otherwise ask for
  // an enormous vector. `valid` later refuses such a view for having too few seats.
  mState.seats.resize(static_cast<std::size_t>(std::max(seats, 0)));
  mState.closedDeckSize = deckSize;
  // A number that is no seat of this table is skipped.
  for (int user : userSeats)
    if (hasSeat(user)) seatRef(user).isComputer = false;
}

// Must give the same result as a view that followed the round through `apply`, so a field added to
// the state needs handling here, in the events and in the comparison.
RoundView RoundView::of(const Round& round, int seat) {
  std::vector<int> users;
  for (int s = 1; s <= round.seatCount(); ++s)
    if (!round.seat(s).isComputer) users.push_back(s);
  RoundView view(round.seatCount(), seat, users, static_cast<int>(round.places().closedDeck().size()));
  const bool settled = round.phase() == Phase::Settled;
  for (int s = 1; s <= round.seatCount(); ++s) {
    const SeatState& state = round.seat(s);
    SeatInView& in = view.seatRef(s);
    in.handSize = static_cast<int>(round.hand(s).size());
    in.dropped = state.dropped;
    in.declared = state.declared;
    // For another seat, just the fact that a card is down is visible. The viewing seat's own show
    // card is kept with its face in `mState.showCard` instead, and its flag stays false.
    in.showCardDown = s != seat && round.places().showCard(s).has_value();
    // Only a declaration or the settlement tells the others what a seat lost, and only a declaration shows
    // its melds.
    in.roundPoints = state.declared || settled ? state.roundPoints : 0;
    if (state.declared) in.melds = state.melds;
  }
  view.mState.hand = round.hand(seat);
  view.mState.showCard = round.places().showCard(seat);
  view.mState.openPile = round.places().openPile();
  view.mState.cutJoker = round.places().cutJoker();
  view.mState.phase = round.phase();
  view.mState.turnSeat = round.turnSeat();
  view.mState.turnDeadline = round.turnDeadline();
  view.mState.showingSeat = round.showingSeat();
  if (settled) {
    // The points go in by seat order, seat 1 at index 0, which is how `applyEvent` reads them from
    // the settlement event.
    RoundSettled result{round.winner(), round.winnings(), round.wrongShowSeat(), {}};
    for (int s = 1; s <= round.seatCount(); ++s) result.points.push_back(round.seat(s).roundPoints);
    view.mState.settlement = std::move(result);
  }
  return view;
}

// Returns whether the event fitted the view; on false the view is as it was before.
bool RoundView::apply(const SeenEvent& event) {
  // The copy is needed because `move` takes the card from its source before it looks at the
  // target. A move from the closed deck to a seat that does not exist, for example, fails after
  // the deck count has already gone down by one.
  RoundView next = *this;
  const bool fits = std::visit(
      [&next](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Event>)
          return next.applyEvent(e);
        else if constexpr (std::is_same_v<E, HiddenCardMoved>)
          return next.move(std::nullopt, e.from, e.to, e.index);
        else
          return next.applyEvent(ShowStarted{e.seat, Card{}});
      },
      event);
  // The third kind of event is a show whose card is hidden. It is passed on with a default card,
  // which has no effect because the `ShowStarted` branch does not read the card.
  if (fits) *this = std::move(next);
  return fits;
}

// Takes the card from one place, then puts it in the other. No card means its face is hidden from
// this seat. A false result can leave the move half done, so callers work on a state they can
// throw away.
bool RoundView::move(const std::optional<Card>& card, const Place& from, const Place& to, int index) {
  // These two decide whether faces or mere counts are handled. The check after them also
  // guarantees that there is a card wherever `*card` is used below without a test of its own.
  const bool own = (from.zone == Zone::Hand || from.zone == Zone::ShowCard) && from.seat == mState.seat;
  const bool toOwn = (to.zone == Zone::Hand || to.zone == Zone::ShowCard) && to.seat == mState.seat;
  // What this seat must see the face of: its own cards and whatever goes face up.
  if (!card && (own || toOwn || to.zone == Zone::OpenPile || to.zone == Zone::CutJoker)) return false;
  switch (from.zone) {
    case Zone::ClosedDeck:
      // The deck is known by its size alone, so a card with a known face is taken without any
      // comparison.
      if (mState.closedDeckSize == 0) return false;
      --mState.closedDeckSize;
      break;
    case Zone::OpenPile:
      if (card) {
        // The card may lie anywhere in the pile, not just on top.
        const auto at = std::find(mState.openPile.begin(), mState.openPile.end(), *card);
        if (at == mState.openPile.end()) return false;
        mState.openPile.erase(at);
      } else {
        // A refill takes the pile under the open card, in an order nobody sees.
        if (mState.openPile.size() < 2) return false;
        // The open card is at the back, so taking from the front leaves it in place. With five
        // cards in the pile, four hidden moves leave the open card, and a fifth is refused by the
        // size check.
        mState.openPile.erase(mState.openPile.begin());
      }
      break;
    case Zone::CutJoker:
      if (!card || mState.cutJoker != card) return false;
      mState.cutJoker.reset();
      break;
    case Zone::Hand: {
      if (!hasSeat(from.seat)) return false;
      SeatInView& seat = seatRef(from.seat);
      // The own hand is kept twice, as cards and as a count. Both must change together, since
      // `valid` compares them.
      if (own) {
        const auto at = std::find(mState.hand.begin(), mState.hand.end(), *card);
        if (at == mState.hand.end()) return false;
        mState.hand.erase(at);
      }
      if (seat.handSize == 0) return false;
      --seat.handSize;
      break;
    }
    case Zone::ShowCard:
      if (!hasSeat(from.seat)) return false;
      if (own) {
        if (mState.showCard != card) return false;
        mState.showCard.reset();
      }
      seatRef(from.seat).showCardDown = false;
      break;
  }
  switch (to.zone) {
    case Zone::ClosedDeck:
      ++mState.closedDeckSize;
      break;
    case Zone::OpenPile:
      // The back of the vector is the top of the pile.
      mState.openPile.push_back(*card);
      break;
    case Zone::CutJoker:
      mState.cutJoker = card;
      break;
    case Zone::Hand:
      if (!hasSeat(to.seat)) return false;
      if (toOwn) {
        const int end = static_cast<int>(mState.hand.size());
        // An index outside the hand puts the card at the end instead of failing. With 13 cards
        // held, index 4 makes it the fifth card, while -1 and 13 both append it.
        mState.hand.insert(mState.hand.begin() + (index >= 0 && index < end ? index : end), *card);
      }
      ++seatRef(to.seat).handSize;
      break;
    case Zone::ShowCard:
      if (!hasSeat(to.seat)) return false;
      if (toOwn)
        mState.showCard = card;
      else
        seatRef(to.seat).showCardDown = true;
      break;
  }
  return true;
}

// An event that names a seat this table does not have is refused, before anything is changed.
bool RoundView::applyEvent(const Event& event) {
  return std::visit(
      [this](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CardMoved>) {
          return move(e.card, e.from, e.to, e.index);
        } else if constexpr (std::is_same_v<E, TurnChanged>) {
          if (!hasSeat(e.seat)) return false;
          mState.phase = Phase::Turns;
          mState.turnSeat = e.seat;
          mState.turnDeadline = e.deadline;
          // A turn can follow a show when a wrong first show puts its seat out and the others play
          // on, so the showing seat is cleared here too.
          mState.showingSeat = 0;
          return true;
        } else if constexpr (std::is_same_v<E, ShowStarted>) {
          if (!hasSeat(e.seat)) return false;
          mState.phase = Phase::Show;
          mState.showingSeat = e.seat;
          mState.turnSeat = 0;
          mState.turnDeadline.reset();
          return true;
        } else if constexpr (std::is_same_v<E, SeatDeclared>) {
          if (!hasSeat(e.seat)) return false;
          SeatInView& seat = seatRef(e.seat);
          seat.declared = true;
          seat.roundPoints = e.points;
          seat.melds = e.melds;
          // Just a correct first declaration opens the phase in which the others declare. After a
          // wrong one the phase stays as it is until a later event, such as a new turn or the
          // settlement, sets it.
          if (e.first && e.correct) mState.phase = Phase::Declarations;
          mState.turnSeat = 0;
          mState.turnDeadline.reset();
          mState.showingSeat = 0;
          return true;
        } else if constexpr (std::is_same_v<E, SeatDropped>) {
          if (!hasSeat(e.seat)) return false;
          // Sets the flag alone. A turn that passes on and the points lost reach the view through
          // the turn and settlement events.
          seatRef(e.seat).dropped = true;
          return true;
        } else if constexpr (std::is_same_v<E, SeatHandedToComputer> || std::is_same_v<E, SeatHandedToUser>) {
          if (!hasSeat(e.seat)) return false;
          seatRef(e.seat).isComputer = std::is_same_v<E, SeatHandedToComputer>;
          // Deadlines apply to turns played by users, so a seat handed over in the middle of its
          // turn loses its deadline. The opposite change sets none here.
          if (std::is_same_v<E, SeatHandedToComputer> && mState.turnSeat == e.seat)
            mState.turnDeadline.reset();
          return true;
        } else if constexpr (std::is_same_v<E, RoundSettled>) {
          // Checked first because the loop below reads one entry per seat.
          if (static_cast<int>(e.points.size()) != seatCount()) return false;
          mState.phase = Phase::Settled;
          mState.turnSeat = 0;
          mState.turnDeadline.reset();
          mState.showingSeat = 0;
          for (int s = 1; s <= seatCount(); ++s)
            seatRef(s).roundPoints = e.points[static_cast<std::size_t>(s - 1)];
          mState.settlement = e;
          return true;
        } else if constexpr (std::is_same_v<E, DeckRefilled>) {
          // Expects the refill's card moves to have been applied already: at most the open card
          // may be left in the pile. A larger pile means that moves are missing, and the event is
          // refused.
          return mState.openPile.size() <= 1;
        } else {
          // A time-out's moves follow as their own events; the device keeps its own hand's order and groups.
          return true;
        }
      },
      event);
}

// Checks the ranges first, then that no visible card is in two places. `hasSeat` on the viewing
// seat comes before the `seatView` call that needs it.
bool RoundView::valid() const {
  const int seats = seatCount();
  if (seats < 2 || seats > 4 || !hasSeat(mState.seat)) return false;
  if (mState.turnSeat < 0 || mState.turnSeat > seats || mState.showingSeat < 0 || mState.showingSeat > seats)
    return false;
  // One card more than a dealt hand is allowed, as a seat holds 14 between its take and its
  // discard.
  if (mState.hand.size() > Round::CARDS_PER_HAND + 1 || mState.closedDeckSize < 0) return false;
  if (mState.settlement && static_cast<int>(mState.settlement->points.size()) != seats) return false;
  // Every card in one place; a declared hand keeps its cards, so the seat's own melds are its hand.
  std::vector<Card> seen = mState.hand;
  seen.insert(seen.end(), mState.openPile.begin(), mState.openPile.end());
  if (mState.showCard) seen.push_back(*mState.showCard);
  if (mState.cutJoker) seen.push_back(*mState.cutJoker);
  for (int s = 1; s <= seats; ++s) {
    const SeatInView& seat = seatView(s);
    if (seat.handSize < 0 || seat.handSize > Round::CARDS_PER_HAND + 1) return false;
    // Another seat's melds show cards not listed elsewhere in the view, so they join the search
    // for duplicates. The own melds are already in the hand; adding them would count each card
    // twice, so they are just looked up there.
    for (const Meld& meld : seat.melds)
      for (const Card& card : meld.getAllCards()) {
        if (s != mState.seat)
          seen.push_back(card);
        else if (std::find(mState.hand.begin(), mState.hand.end(), card) == mState.hand.end())
          return false;
      }
  }
  if (static_cast<int>(mState.hand.size()) != seatView(mState.seat).handSize) return false;
  // Compares each card with those after it, so every pair is tested once. The quadratic cost does
  // not matter for the cards of one table.
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (std::find(seen.begin() + static_cast<std::ptrdiff_t>(i) + 1, seen.end(), seen[i]) != seen.end())
      return false;
  return true;
}

// The order of the open pile counts, unlike that of the hand, because its last card is the open
// one. Deadlines are compared exactly, without a tolerance.
bool RoundView::operator==(const RoundView& other) const {
  auto sameSeat = [](const SeatInView& a, const SeatInView& b) {
    return a.handSize == b.handSize && a.isComputer == b.isComputer && a.dropped == b.dropped &&
           a.declared == b.declared && a.showCardDown == b.showCardDown && a.roundPoints == b.roundPoints &&
           sameMelds(a.melds, b.melds);
  };
  // The hand's order is the device's own (reordering and grouping are not sent): the same cards suffice.
  return mState.seat == other.mState.seat &&
         std::equal(mState.seats.begin(), mState.seats.end(), other.mState.seats.begin(),
                    other.mState.seats.end(), sameSeat) &&
         std::is_permutation(mState.hand.begin(), mState.hand.end(), other.mState.hand.begin(),
                             other.mState.hand.end()) &&
         mState.showCard == other.mState.showCard && mState.openPile == other.mState.openPile &&
         mState.cutJoker == other.mState.cutJoker && mState.closedDeckSize == other.mState.closedDeckSize &&
         mState.phase == other.mState.phase && mState.turnSeat == other.mState.turnSeat &&
         mState.turnDeadline == other.mState.turnDeadline && mState.showingSeat == other.mState.showingSeat &&
         sameSettlement(mState.settlement, other.mState.settlement);
}

}  // namespace rummy::round
