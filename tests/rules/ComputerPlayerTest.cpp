#include <gtest/gtest.h>

#include "HandNotation.h"
#include "rules/PlayerRules.h"

namespace rummy {
namespace {

TEST(ComputerTake, TakesTheOpenCardOnlyWhenItCompletesARunOrSet) {
  struct Case {
    const char* hand;
    const char* open;
    bool take;
  } cases[] = {
      {"H5 H6 S9 D1", "H7", true},
      {"H7 S7 C1 D13", "D7", true},
      {"H5 H6 S9 D1", "H8", false},
      {"H5 H6 S9 D1", "N-5", false},
      {"H5 H6 S9 D1", "C4", false},
      // A second copy of a held card is never taken, though it would complete a run.
      {"H7:1 H5 H6 S9", "H7", false},
      {"H7:1 H8 H9 S9", "H10", true},
      {"", "H10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hand) + " + " + c.open);
    EXPECT_EQ(PlayerRules::isDiscardCardUseful(cardsOf(c.hand), oneCard(c.open), CUT_FOUR), c.take);
  }
}

TEST(ComputerDiscard, DiscardsTheLastLeftoverCard) {
  struct Case {
    const char* hand;
    int cut;
    const char* discard;
  } cases[] = {
      // The only diamond of the leftover goes, whatever the others are worth.
      {"S2 H9 C11 C6 D13 H1 H2 H3 S10 S11 S12 C8 D8 H8", 4, "D13"},
      // An unused joker goes first.
      {"H5 H6 H7 S9 D1 N-5 C4", 4, "N-5"},
      // Everything in groups of three or more: the first card of the first set.
      {"H1 H2 H3 S5 S6 S7 S8 C9 D9 H9 C12 D12 S12 H12", 4, "S12"},
      // Everything in groups and no set to break: the last group gives up its last card rather than the
      // seat having nothing to discard.
      {"H12:1 H1:1 H12 N-5 H7 H8:1 H13 H10 H9:1 H11 H3:1 H13:1 H11:1 H4", 8, "H4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    std::optional<Card> discard =
        PlayerRules::getDiscardCard(cardsOf(c.hand), CutJoker::fromFaceValue(c.cut));
    ASSERT_TRUE(discard.has_value());
    EXPECT_EQ(toNotation(*discard), c.discard);
  }
  EXPECT_FALSE(PlayerRules::getDiscardCard({}, CUT_FOUR).has_value());
}

TEST(ComputerDiscard, IfExistsIgnoresThePack) {
  std::vector<Card> hand = cardsOf("H7:1 S2");
  EXPECT_TRUE(PlayerRules::ifExists(hand, oneCard("H7")));
  EXPECT_FALSE(PlayerRules::ifExists(hand, oneCard("D7")));
}

}  // namespace
}  // namespace rummy
