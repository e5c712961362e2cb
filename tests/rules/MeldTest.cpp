/*
 * Checks how a meld collects, sums and prints its cards, and how the sort keys order cards and
 * melds. Hands are written as notation, sorted in place by sortBy and compared as text again. A
 * cut joker is passed in wherever points matter, because wild cards count nothing.
 */
#include <gtest/gtest.h>

#include "HandNotation.h"
#include "rules/CardSort.h"
#include "rules/Meld.h"
#include "rules/Orderings.h"

namespace rummy {
namespace {

TEST(Meld, AddCardIgnoresTheSameCardButNotTheOtherPack) {
  Meld meld;
  meld.addCard(oneCard("H7"));
  meld.addCard(oneCard("H7"));
  EXPECT_EQ(meld.getCardCount(), 1);
  meld.addCard(oneCard("H7:1"));
  EXPECT_EQ(meld.getCardCount(), 2);
  // The list form does not skip duplicates as addCard does: H7 is already in the meld, yet the
  // count goes from 2 to 4.
  meld.addCardList(cardsOf("H7 H8"));
  EXPECT_EQ(meld.getCardCount(), 4);
  EXPECT_EQ(meld.getLastCard()->mFaceValue, 8);
  meld.clear();
  EXPECT_EQ(meld.getLastCard(), nullptr);
}

TEST(Meld, CardSumLeavesOutPrintedAndWildJokers) {
  CutJoker cutNine = CutJoker::fromFaceValue(9);
  EXPECT_EQ(meldOf("H5 H6 H9").getCardSum(cutNine), 11);
  EXPECT_EQ(meldOf("H5 H6 N-5").getCardSum(cutNine), 11);
  // Court cards and the ace count 10 each, so Q-J-K-A gives 4 * 10 = 40.
  EXPECT_EQ(meldOf("S11 S12 S13 S1").getCardSum(cutNine), 40);
  EXPECT_EQ(meldOf("").getCardSum(cutNine), 0);
}

TEST(Meld, ToStringNamesEachCardWithATrailingBlank) {
  EXPECT_EQ(meldOf("H5 H6 H7").toString(), "H5 H6 H7 ");
  // The text drops the pack number, so D1:1 prints as D1.
  EXPECT_EQ(meldOf("N-5 D1:1 S13").toString(), "N-5 D1 S13 ");
  EXPECT_EQ(Meld().toString(), "");
}

TEST(Orderings, SortCardsByTheirKeys) {
  std::vector<Card> cards = cardsOf("S1 S2 S13");
  sortBy(cards, ValueSorter{});
  EXPECT_EQ(notationOf(cards), "S1 S2 S13");
  // By rank the ace stands above the king, so S1 comes first and S2 last; by value it is the
  // lowest.
  sortBy(cards, RankSorter{});
  EXPECT_EQ(notationOf(cards), "S1 S13 S2");

  cards = cardsOf("N-5 S5 H1 D13");
  sortBy(cards, RankSorter{});
  EXPECT_EQ(notationOf(cards), "H1 D13 S5 N-5");
  sortBy(cards, ValueSorter{});
  EXPECT_EQ(notationOf(cards), "N-5 H1 S5 D13");

  cards = cardsOf("D2 C3 H4 S5 N-5");
  // Suits come out as spades, hearts, clubs, diamonds, with the printed joker in front.
  sortBy(cards, SymbolSort{});
  EXPECT_EQ(notationOf(cards), "N-5 S5 H4 C3 D2");
}

TEST(Orderings, EqualKeysKeepTheirOrder) {
  std::vector<Card> cards = cardsOf("S7 H2 D7 C7 H7");
  sortBy(cards, ValueSorter{});
  EXPECT_EQ(notationOf(cards), "H2 S7 D7 C7 H7");
}

TEST(Orderings, MeldSumComparerPutsTheMostPointsFirst) {
  std::vector<Meld> melds = {meldOf("S2 S3 S4"), meldOf("H11 H12 H13"), meldOf("C5 C6 N-5")};
  // With fours wild the sums are 2+3 = 5, 30 and 5+6 = 11.
  sortBy(melds, MeldSumComparer{CutJoker::fromFaceValue(4)});
  EXPECT_EQ(notationOf(melds), "[H11 H12 H13][C5 C6 N-5][S2 S3 S4]");
}

}  // namespace
}  // namespace rummy
