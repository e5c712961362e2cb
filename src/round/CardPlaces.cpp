/*
 * Keeps each card twice: in the list or single slot it lies in, and in a table that maps the card
 * to its place. The table answers where a card is without a search, and the lists keep the order.
 * reset fills both, and move changes both together, so neither may be edited alone. Seats are
 * 1-based in places and 0-based in the vectors.
 */
#include "round/CardPlaces.h"

#include <algorithm>

namespace rummy::round {

namespace {
// 52 natural cards and one printed joker per pack.
constexpr std::size_t CARDS_PER_PACK = 53;
}  // namespace

// Packs lie one after another, 53 slots each. Symbol value 2 with face 5 in pack 1 gives 53 + 2 *
// 13 + 4 = 83; the printed joker of that pack gives 53 + 52 = 105.
std::size_t CardPlaces::slotOf(const Card& card) const {
  const std::size_t inPack = card.isPrintedJoker() ? 52
                                                   : static_cast<std::size_t>(card.mSymbol) * 13 +
                                                         static_cast<std::size_t>(card.mFaceValue - 1);
  return static_cast<std::size_t>(card.mDeck) * CARDS_PER_PACK + inPack;
}

bool CardPlaces::reset(const std::vector<Card>& deck, int seats) {
  mClosedDeck.clear();
  mOpenPile.clear();
  mCutJoker.reset();
  mHands.assign(static_cast<std::size_t>(std::max(seats, 0)), {});
  mShowCards.assign(mHands.size(), std::nullopt);
  mPlaces.clear();
  mCardCount = 0;
  int packs = 0;
  for (const Card& card : deck) packs = std::max(packs, card.mDeck + 1);
  mPlaces.assign(static_cast<std::size_t>(packs) * CARDS_PER_PACK, std::nullopt);
  for (const Card& card : deck) {
    std::optional<Place>& place = mPlaces[slotOf(card)];
    if (place) {
      // The closed deck isn't filled yet, so clearing the table leaves no card anywhere.
      mPlaces.clear();
      return false;
    }
    place = Place{Zone::ClosedDeck, 0};
  }
  // Reversed because the top of the deck is the vector's back.
  mClosedDeck.assign(deck.rbegin(), deck.rend());
  mCardCount = static_cast<int>(deck.size());
  return true;
}

std::optional<Place> CardPlaces::placeOf(const Card& card) const {
  if (card.mDeck < 0) return std::nullopt;
  // Without this check an impossible card would hit another card's slot: symbol value 0 with face
  // 14 gives 13, which is symbol value 1 with face 1.
  if (!card.isPrintedJoker() &&
      (card.mFaceValue < 1 || card.mFaceValue > 13 || card.mSymbol == CardSymbols::None))
    return std::nullopt;
  const std::size_t slot = slotOf(card);
  // A card from a pack that wasn't dealt lies past the end of the table.
  if (slot >= mPlaces.size()) return std::nullopt;
  return mPlaces[slot];
}

std::optional<Card> CardPlaces::deckTop() const {
  if (mClosedDeck.empty()) return std::nullopt;
  return mClosedDeck.back();
}

std::optional<Card> CardPlaces::openCard() const {
  if (mOpenPile.empty()) return std::nullopt;
  return mOpenPile.back();
}

std::optional<Card> CardPlaces::showCard(int seat) const {
  if (seat < 1 || seat > seatCount()) return std::nullopt;
  return mShowCards[static_cast<std::size_t>(seat - 1)];
}

std::vector<Card>& CardPlaces::listOf(Place place) {
  switch (place.zone) {
    case Zone::ClosedDeck:
      return mClosedDeck;
    case Zone::OpenPile:
      return mOpenPile;
    default:
      return mHands.at(static_cast<std::size_t>(place.seat - 1));
  }
}

CardMoved CardPlaces::move(const Card& card, Place to, int index) {
  std::optional<Place>& place = mPlaces.at(slotOf(card));
  // The card must be in the round: its place is read without a test.
  const Place from = *place;
  if (from.zone == Zone::CutJoker) {
    mCutJoker.reset();
  } else if (from.zone == Zone::ShowCard) {
    mShowCards.at(static_cast<std::size_t>(from.seat - 1)).reset();
  } else {
    std::vector<Card>& list = listOf(from);
    list.erase(std::find(list.begin(), list.end(), card));
  }

  CardMoved moved{card, from, to, 0};
  if (to.zone == Zone::CutJoker) {
    mCutJoker = card;
  } else if (to.zone == Zone::ShowCard) {
    mShowCards.at(static_cast<std::size_t>(to.seat - 1)) = card;
  } else {
    std::vector<Card>& list = listOf(to);
    const int end = static_cast<int>(list.size());
    // Counted after the removal, so for a move within one hand the index refers to the hand
    // without the card.
    const int at = to.zone == Zone::Hand && index >= 0 && index < end ? index : end;
    list.insert(list.begin() + at, card);
    moved.index = at;
  }
  // Written last, once the card is in its new list; place refers straight into the table.
  place = to;
  return moved;
}

bool CardPlaces::consistent() const {
  std::vector<int> seen(mPlaces.size(), 0);
  auto visit = [&](const Card& card, Place place) {
    const std::size_t slot = slotOf(card);
    if (slot >= mPlaces.size() || mPlaces[slot] != place) return false;
    // A second sighting makes the count 2 and fails.
    return ++seen[slot] == 1;
  };
  for (const Card& card : mClosedDeck)
    if (!visit(card, {Zone::ClosedDeck, 0})) return false;
  for (const Card& card : mOpenPile)
    if (!visit(card, {Zone::OpenPile, 0})) return false;
  if (mCutJoker && !visit(*mCutJoker, {Zone::CutJoker, 0})) return false;
  for (std::size_t s = 0; s < mHands.size(); ++s) {
    const int seat = static_cast<int>(s) + 1;
    for (const Card& card : mHands[s])
      if (!visit(card, {Zone::Hand, seat})) return false;
    if (mShowCards[s] && !visit(*mShowCards[s], {Zone::ShowCard, seat})) return false;
  }
  int placed = 0;
  for (std::size_t slot = 0; slot < mPlaces.size(); ++slot) {
    // The other direction: catches a table entry whose card lies in no list.
    if (mPlaces[slot].has_value() != (seen[slot] == 1)) return false;
    placed += seen[slot];
  }
  return placed == mCardCount;
}

}  // namespace rummy::round
