/*
 * Holds the cards of one meld and sorts, sums and prints them.
 */
#include "Meld.h"

#include <algorithm>

#include "CardSort.h"
#include "Orderings.h"

namespace rummy {

void Meld::addCard(const Card& card) {
  // Cards are matched with their pack, so the same card from another pack is still added.
  // `addCardList` makes no such check.
  if (std::find(mCards.begin(), mCards.end(), card) != mCards.end()) return;
  mCards.push_back(card);
}

void Meld::addCardList(const std::vector<Card>& cards) {
  mCards.insert(mCards.end(), cards.begin(), cards.end());
}

void Meld::sort() {
  sortBy(mCards, ValueSorter{});
}

int Meld::getCardSum(const CutJoker& cutJoker) const {
  int sum = 0;
  for (const Card& card : mCards) {
    // Wild cards count nothing: with a cut 9, king, queen and 9 sum to 20.
    if (!cutJoker.isJoker(card)) sum += card.mValue;
  }
  return sum;
}

std::string Meld::toString() const {
  std::string text;
  for (const Card& card : mCards) {
    text += symbolLetter(card.mSymbol);
    text += std::to_string(card.mFaceValue);
    text += ' ';
  }
  return text;
}

}  // namespace rummy
