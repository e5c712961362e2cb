#include "round/RoundView.h"

#include <algorithm>
#include <type_traits>

namespace rummy::round {

namespace {

bool sameMelds(const std::vector<Meld>& a, const std::vector<Meld>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Meld& x, const Meld& y) { return x.getAllCards() == y.getAllCards(); });
}

bool sameSettlement(const std::optional<RoundSettled>& a, const std::optional<RoundSettled>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->winner == b->winner && a->winnings == b->winnings && a->wrongShowSeat == b->wrongShowSeat &&
         a->points == b->points;
}

}  // namespace

RoundView::RoundView(int seats, int seat, const std::vector<int>& userSeats, int deckSize)
    : mSeat(seat), mSeats(static_cast<std::size_t>(std::max(seats, 0))), mClosedDeckSize(deckSize) {
  for (int user : userSeats)
    if (hasSeat(user)) seatRef(user).isComputer = false;
}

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
    in.showCardDown = s != seat && round.places().showCard(s).has_value();
    // Only a declaration or the settlement tells the others what a seat lost, and only a declaration shows
    // its melds.
    in.roundPoints = state.declared || settled ? state.roundPoints : 0;
    if (state.declared) in.melds = state.melds;
  }
  view.mHand = round.hand(seat);
  view.mShowCard = round.places().showCard(seat);
  view.mOpenPile = round.places().openPile();
  view.mCutJoker = round.places().cutJoker();
  view.mPhase = round.phase();
  view.mTurnSeat = round.turnSeat();
  view.mDeadline = round.turnDeadline();
  view.mShowingSeat = round.showingSeat();
  if (settled) {
    RoundSettled result{round.winner(), round.winnings(), round.wrongShowSeat(), {}};
    for (int s = 1; s <= round.seatCount(); ++s) result.points.push_back(round.seat(s).roundPoints);
    view.mSettled = std::move(result);
  }
  return view;
}

bool RoundView::apply(const SeenEvent& event) {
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
  if (fits) *this = std::move(next);
  return fits;
}

bool RoundView::move(const std::optional<Card>& card, const Place& from, const Place& to, int index) {
  const bool own = (from.zone == Zone::Hand || from.zone == Zone::ShowCard) && from.seat == mSeat;
  const bool toOwn = (to.zone == Zone::Hand || to.zone == Zone::ShowCard) && to.seat == mSeat;
  // What this seat must see the face of: its own cards and whatever goes face up.
  if (!card && (own || toOwn || to.zone == Zone::OpenPile || to.zone == Zone::CutJoker)) return false;
  switch (from.zone) {
    case Zone::ClosedDeck:
      if (mClosedDeckSize == 0) return false;
      --mClosedDeckSize;
      break;
    case Zone::OpenPile:
      if (card) {
        const auto at = std::find(mOpenPile.begin(), mOpenPile.end(), *card);
        if (at == mOpenPile.end()) return false;
        mOpenPile.erase(at);
      } else {
        // A refill takes the pile under the open card, in an order nobody sees.
        if (mOpenPile.size() < 2) return false;
        mOpenPile.erase(mOpenPile.begin());
      }
      break;
    case Zone::CutJoker:
      if (!card || mCutJoker != card) return false;
      mCutJoker.reset();
      break;
    case Zone::Hand: {
      if (!hasSeat(from.seat)) return false;
      SeatInView& seat = seatRef(from.seat);
      if (own) {
        const auto at = std::find(mHand.begin(), mHand.end(), *card);
        if (at == mHand.end()) return false;
        mHand.erase(at);
      }
      if (seat.handSize == 0) return false;
      --seat.handSize;
      break;
    }
    case Zone::ShowCard:
      if (!hasSeat(from.seat)) return false;
      if (own) {
        if (mShowCard != card) return false;
        mShowCard.reset();
      }
      seatRef(from.seat).showCardDown = false;
      break;
  }
  switch (to.zone) {
    case Zone::ClosedDeck:
      ++mClosedDeckSize;
      break;
    case Zone::OpenPile:
      mOpenPile.push_back(*card);
      break;
    case Zone::CutJoker:
      mCutJoker = card;
      break;
    case Zone::Hand:
      if (!hasSeat(to.seat)) return false;
      if (toOwn) {
        const int end = static_cast<int>(mHand.size());
        mHand.insert(mHand.begin() + (index >= 0 && index < end ? index : end), *card);
      }
      ++seatRef(to.seat).handSize;
      break;
    case Zone::ShowCard:
      if (!hasSeat(to.seat)) return false;
      if (toOwn)
        mShowCard = card;
      else
        seatRef(to.seat).showCardDown = true;
      break;
  }
  return true;
}

bool RoundView::applyEvent(const Event& event) {
  return std::visit(
      [this](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CardMoved>) {
          return move(e.card, e.from, e.to, e.index);
        } else if constexpr (std::is_same_v<E, TurnChanged>) {
          if (!hasSeat(e.seat)) return false;
          mPhase = Phase::Turns;
          mTurnSeat = e.seat;
          mDeadline = e.deadline;
          mShowingSeat = 0;
          return true;
        } else if constexpr (std::is_same_v<E, ShowStarted>) {
          if (!hasSeat(e.seat)) return false;
          mPhase = Phase::Show;
          mShowingSeat = e.seat;
          mTurnSeat = 0;
          mDeadline.reset();
          return true;
        } else if constexpr (std::is_same_v<E, SeatDeclared>) {
          if (!hasSeat(e.seat)) return false;
          SeatInView& seat = seatRef(e.seat);
          seat.declared = true;
          seat.roundPoints = e.points;
          seat.melds = e.melds;
          if (e.first && e.correct) mPhase = Phase::Declarations;
          mTurnSeat = 0;
          mDeadline.reset();
          mShowingSeat = 0;
          return true;
        } else if constexpr (std::is_same_v<E, SeatDropped>) {
          if (!hasSeat(e.seat)) return false;
          seatRef(e.seat).dropped = true;
          return true;
        } else if constexpr (std::is_same_v<E, SeatHandedToComputer> || std::is_same_v<E, SeatHandedToUser>) {
          if (!hasSeat(e.seat)) return false;
          seatRef(e.seat).isComputer = std::is_same_v<E, SeatHandedToComputer>;
          if (std::is_same_v<E, SeatHandedToComputer> && mTurnSeat == e.seat) mDeadline.reset();
          return true;
        } else if constexpr (std::is_same_v<E, RoundSettled>) {
          if (static_cast<int>(e.points.size()) != seatCount()) return false;
          mPhase = Phase::Settled;
          mTurnSeat = 0;
          mDeadline.reset();
          mShowingSeat = 0;
          for (int s = 1; s <= seatCount(); ++s)
            seatRef(s).roundPoints = e.points[static_cast<std::size_t>(s - 1)];
          mSettled = e;
          return true;
        } else if constexpr (std::is_same_v<E, DeckRefilled>) {
          return mOpenPile.size() <= 1;
        } else {
          // A time-out's moves follow as their own events; the device keeps its own hand's order and groups.
          return true;
        }
      },
      event);
}

bool RoundView::operator==(const RoundView& other) const {
  auto sameSeat = [](const SeatInView& a, const SeatInView& b) {
    return a.handSize == b.handSize && a.isComputer == b.isComputer && a.dropped == b.dropped &&
           a.declared == b.declared && a.showCardDown == b.showCardDown && a.roundPoints == b.roundPoints &&
           sameMelds(a.melds, b.melds);
  };
  // The hand's order is the device's own (reordering and grouping are not sent): the same cards suffice.
  return mSeat == other.mSeat &&
         std::equal(mSeats.begin(), mSeats.end(), other.mSeats.begin(), other.mSeats.end(), sameSeat) &&
         std::is_permutation(mHand.begin(), mHand.end(), other.mHand.begin(), other.mHand.end()) &&
         mShowCard == other.mShowCard && mOpenPile == other.mOpenPile && mCutJoker == other.mCutJoker &&
         mClosedDeckSize == other.mClosedDeckSize && mPhase == other.mPhase && mTurnSeat == other.mTurnSeat &&
         mDeadline == other.mDeadline && mShowingSeat == other.mShowingSeat &&
         sameSettlement(mSettled, other.mSettled);
}

}  // namespace rummy::round
