#pragma once
// The one record of where every card of a round is. A card is in exactly one place because the lists are
// only changed by `move` (and `reorderHand`, which keeps the same cards), which takes a card out of the
// list it is in before it puts it in another.

#include <optional>
#include <vector>

#include "round/Events.h"
#include "round/Place.h"
#include "rules/Card.h"

namespace rummy::round {

class CardPlaces {
 public:
  // Every card of `deck` into the closed deck, deck[0] on top, with `seats` empty hands. False, and no
  // cards at all, when a card is in `deck` twice.
  bool reset(const std::vector<Card>& deck, int seats);

  // Where the card is; nothing for a card that is not in this round.
  std::optional<Place> placeOf(const Card& card) const;
  bool isIn(const Card& card, Place place) const { return placeOf(card) == place; }

  const std::vector<Card>& hand(int seat) const { return mHands.at(static_cast<std::size_t>(seat - 1)); }
  // Bottom first: the top card is the last.
  const std::vector<Card>& closedDeck() const { return mClosedDeck; }
  const std::vector<Card>& openPile() const { return mOpenPile; }
  std::optional<Card> deckTop() const;
  std::optional<Card> openCard() const;
  std::optional<Card> cutJoker() const { return mCutJoker; }
  std::optional<Card> showCard(int seat) const;
  int seatCount() const { return static_cast<int>(mHands.size()); }
  int cardCount() const { return mCardCount; }

  // Moves a card of this round to `to`: into a hand at `index` (past the end or -1: last), onto the top
  // of a pile or deck. The caller has checked that the move is allowed.
  CardMoved move(const Card& card, Place to, int index = -1);
  // Gives the seat's hand a new order; `order` is a permutation of it (checked by the caller).
  void reorderHand(int seat, std::vector<Card> order) {
    mHands.at(static_cast<std::size_t>(seat - 1)) = std::move(order);
  }

  // Every card in exactly one list, and each where the index says it is (for tests).
  bool consistent() const;

 private:
  std::size_t slotOf(const Card& card) const;
  std::vector<Card>& listOf(Place place);

  std::vector<Card> mClosedDeck;
  std::vector<Card> mOpenPile;
  std::optional<Card> mCutJoker;
  std::vector<std::vector<Card>> mHands;
  std::vector<std::optional<Card>> mShowCards;
  // Indexed by `slotOf`: the place of each card of the round, nothing for a card not in it.
  std::vector<std::optional<Place>> mPlaces;
  int mCardCount = 0;
};

}  // namespace rummy::round
