/*
 * Builds the ordered code list, reorders it by a list of indices and deals from it through a top
 * pointer. `createDeck` comes first, because `updateDeck` needs an index list as long as the
 * current deck.
 */
#include "Deck.h"

namespace rummy {

void Deck::createDeck() {
  // Clearing the list and the pointer lets a deck be rebuilt. Two packs give 2 x 53 = 106 codes.
  mDeck.clear();
  mDeckTopPtr = 0;
  for (int pack = 0; pack < NUM_OF_DECK; ++pack) {
    for (std::string_view symbol : mCardSymbols) {
      for (std::string_view face : mCardFaceValues) {
        mDeck.push_back(std::string(face) + "," + std::string(symbol) + ", " + std::to_string(pack));
      }
    }
    mDeck.push_back("0,0," + std::to_string(pack));
  }
}

std::vector<int> Deck::shuffleIndices(const std::vector<std::string>& list, std::mt19937& random) {
  const int count = static_cast<int>(list.size());
  std::vector<int> indices;
  if (count == 0) return indices;
  indices.reserve(count);
  std::vector<bool> present(count, false);
  std::uniform_int_distribution<int> draw(0, count - 1);
  while (static_cast<int>(indices.size()) < count) {
    int index = draw(random);
    // A repeated draw is thrown away, so each index enters the list once.
    if (present[index]) continue;
    present[index] = true;
    indices.push_back(index);
  }
  return indices;
}

bool Deck::updateDeck(const std::vector<int>& indices) {
  if (indices.size() != mDeck.size()) return false;
  std::vector<bool> seen(mDeck.size(), false);
  for (int index : indices) {
    // Equal length, indices in range and no repeats together prove a permutation, before the list
    // is touched.
    if (index < 0 || index >= static_cast<int>(mDeck.size()) || seen[index]) return false;
    seen[index] = true;
  }
  std::vector<std::string> reordered;
  reordered.reserve(indices.size());
  for (int index : indices) reordered.push_back(mDeck[index]);
  mDeck = std::move(reordered);
  return true;
}

std::optional<Card> Deck::getCard() {
  if (mDeckTopPtr < 0 || mDeckTopPtr >= static_cast<int>(mDeck.size())) return std::nullopt;
  std::optional<Card> card = Card::fromCode(mDeck[mDeckTopPtr]);
  // The pointer moves on even when the code could not be read.
  ++mDeckTopPtr;
  return card;
}

}  // namespace rummy
