/*
 * Checks the life of a two-pack deck of card codes. createDeck lays out a fixed list,
 * shuffleIndices produces an order without changing the deck, updateDeck applies that order, and
 * getCard deals from the position held in mDeckTopPtr. Peers of the list are indices, so a bad
 * order must be refused as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rules/Deck.h"

namespace rummy {
namespace {

TEST(Deck, CreatesTheFixedTwoPackList) {
  Deck deck;
  // A non-zero start shows that createDeck itself resets the position.
  deck.mDeckTopPtr = 7;
  deck.createDeck();
  ASSERT_EQ(deck.mDeck.size(), 106u);
  EXPECT_EQ(deck.mDeckTopPtr, 0);
  const char* suits[] = {"c", "s", "h", "d"};
  const char* faces[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "j", "q", "k", "a"};
  for (int pack = 0; pack < 2; ++pack) {
    for (int s = 0; s < 4; ++s) {
      for (int f = 0; f < 13; ++f) {
        std::string expected = std::string(faces[f]) + "," + suits[s] + ", " + std::to_string(pack);
        // Each pack takes 53 places, the joker last: the two of hearts in pack 1 is at 53 + 2 * 13
        // + 0 = 79.
        EXPECT_EQ(deck.mDeck[pack * 53 + s * 13 + f], expected);
      }
    }
    EXPECT_EQ(deck.mDeck[pack * 53 + 52], "0,0," + std::to_string(pack));
  }
}

TEST(Deck, ShuffleIndicesIsAPermutation) {
  std::mt19937 random(42);
  Deck deck;
  deck.createDeck();
  for (int round = 0; round < 20; ++round) {
    std::vector<int> indices = Deck::shuffleIndices(deck.mDeck, random);
    std::vector<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 106; ++i) ASSERT_EQ(sorted[i], i);
  }
  EXPECT_TRUE(Deck::shuffleIndices({}, random).empty());
}

TEST(Deck, UpdateDeckAppliesThePermutationAndRefusesOthers) {
  Deck deck;
  deck.createDeck();
  std::vector<std::string> unshuffled = deck.mDeck;
  std::mt19937 random(7);
  std::vector<int> indices = Deck::shuffleIndices(deck.mDeck, random);
  deck.mDeckTopPtr = 3;
  ASSERT_TRUE(deck.updateDeck(indices));
  EXPECT_EQ(deck.mDeckTopPtr, 3);
  // Place i receives the old entry at indices[i], not the reverse.
  for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(deck.mDeck[i], unshuffled[indices[i]]);

  std::vector<std::string> before = deck.mDeck;
  // Length and range are still right here, so the repeated index alone must cause the refusal.
  std::vector<int> doubled = indices;
  doubled[1] = doubled[0];
  std::vector<int> outOfRange = indices;
  outOfRange[5] = 106;
  std::vector<int> negative = indices;
  negative[5] = -1;
  std::vector<int> shortList(indices.begin(), indices.end() - 1);
  for (const std::vector<int>* bad : {&doubled, &outOfRange, &negative, &shortList}) {
    EXPECT_FALSE(deck.updateDeck(*bad));
    EXPECT_EQ(deck.mDeck, before);
  }
}

TEST(Deck, GetCardWalksTheListAndStopsAtItsEnd) {
  Deck deck;
  deck.createDeck();
  std::set<std::string> seen;
  for (int i = 0; i < 106; ++i) {
    std::optional<Card> card = deck.getCard();
    ASSERT_TRUE(card.has_value());
    seen.insert(card->toCode());
  }
  EXPECT_EQ(seen.size(), 106u);
  EXPECT_FALSE(deck.getCard().has_value());
  // The failed call must not move the position past the end.
  EXPECT_EQ(deck.mDeckTopPtr, 106);
}

}  // namespace
}  // namespace rummy
