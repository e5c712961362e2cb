#pragma once

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Card.h"

namespace rummy {

// The deck list of one table: the card codes in dealing order and the pointer to the next one. The
// table's deck component (card templates, art) wraps this and turns the cards it hands out into objects.
class Deck {
 public:
  static constexpr int DEFAULT_NUM_OF_DECK = 2;
  static constexpr std::array<std::string_view, 13> mCardFaceValues = {"2", "3",  "4", "5", "6", "7", "8",
                                                                       "9", "10", "j", "q", "k", "a"};
  static constexpr std::array<std::string_view, 4> mCardSymbols = {"c", "s", "h", "d"};

  int NUM_OF_DECK = DEFAULT_NUM_OF_DECK;
  std::vector<std::string> mDeck;
  int mDeckTopPtr = 0;

  // The unshuffled list, the same on every peer: per pack the clubs, spades, hearts and diamonds from 2
  // to ace, then the pack's printed joker.
  void createDeck();

  // A random permutation of 0 .. count - 1, drawn value by value until every index is present.
  static std::vector<int> shuffleIndices(const std::vector<std::string>& list, std::mt19937& random);

  // Reorders the list as old[indices[0]], old[indices[1]], ... The indices may come from another peer,
  // so anything that is not a permutation of the list's positions is refused (returns false) and the
  // list stays as it was; a card would otherwise be lost or doubled.
  bool updateDeck(const std::vector<int>& indices);

  // The card under the top pointer, advancing it; nothing once the list is exhausted (the pointer stays).
  std::optional<Card> getCard();
};

}  // namespace rummy
