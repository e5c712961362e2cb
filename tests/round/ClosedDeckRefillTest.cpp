/*
 * Checks the shuffle that turns a pile into a new closed deck. The order must depend on nothing
 * but the pile, the round's deck order and the refill count, so that devices agree without
 * exchanging it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "round/ClosedDeckRefill.h"
#include "rules/Deck.h"

namespace rummy::round {
namespace {

TEST(ClosedDeckRefill, TheNewOrderIsAPermutationFixedByTheRoundOrderAndTheRefillCount) {
  rummy::Deck deck;
  deck.createDeck();
  std::vector<std::string> pile(deck.mDeck.begin(), deck.mDeck.begin() + 40);
  std::vector<std::string> first = ClosedDeckRefill::shuffledPile(pile, deck.mDeck, 0);
  EXPECT_EQ(first, ClosedDeckRefill::shuffledPile(pile, deck.mDeck, 0)) << "the same on every device";
  EXPECT_NE(first, pile);
  EXPECT_NE(first, ClosedDeckRefill::shuffledPile(pile, deck.mDeck, 1));
  std::vector<std::string> otherRound = deck.mDeck;
  // Swaps two cards of the round's order while the pile stays the same, so a different result can
  // come from the order alone.
  std::swap(otherRound[0], otherRound[1]);
  EXPECT_NE(first, ClosedDeckRefill::shuffledPile(pile, otherRound, 0));
  // Sorted copies reveal a lost or doubled card whatever the shuffle did.
  std::vector<std::string> sortedFirst = first, sortedPile = pile;
  std::sort(sortedFirst.begin(), sortedFirst.end());
  std::sort(sortedPile.begin(), sortedPile.end());
  EXPECT_EQ(sortedFirst, sortedPile);
  // Pinned, so a change of the algorithm (which peers must share) cannot pass unnoticed.
  EXPECT_EQ(ClosedDeckRefill::seedFor({"2,c, 0"}, 0), 4096507520u);
}

}  // namespace
}  // namespace rummy::round
