#pragma once

#include <string>
#include <vector>

#include "Card.h"
#include "CutJoker.h"

namespace rummy {

// An ordered group of cards judged as one unit. It holds card values; the table keeps the card objects
// it placed for a meld itself and finds them again by card identity.
class Meld {
 public:
  Meld() = default;
  explicit Meld(std::vector<Card> cards) : mCards(std::move(cards)) {}

  // Appends unless the same card (suit, face value and pack) is already in; the same card of the other
  // pack is appended.
  void addCard(const Card& card);
  void addCardList(const std::vector<Card>& cards);
  void clear() { mCards.clear(); }
  // The last card, or nothing for an empty meld.
  const Card* getLastCard() const { return mCards.empty() ? nullptr : &mCards.back(); }
  // By `ValueSorter`.
  void sort();
  int getCardCount() const { return static_cast<int>(mCards.size()); }
  std::vector<Card>& getAllCards() { return mCards; }
  const std::vector<Card>& getAllCards() const { return mCards; }
  // Points of the natural cards; printed and wild jokers count 0.
  int getCardSum(const CutJoker& cutJoker) const;
  // "H5 H6 H7 ": suit letter and face value of each card, each followed by a blank.
  std::string toString() const;

 private:
  std::vector<Card> mCards;
};

}  // namespace rummy
