#include <gtest/gtest.h>

#include "HandNotation.h"
#include "rules/PlayerRules.h"

namespace rummy {
namespace {

// Nines are wild in these tables unless a case says otherwise: H9, S9:1 ... act as jokers.
const CutJoker CUT_NINE = CutJoker::fromFaceValue(9);

std::vector<Meld> meldsOf(std::initializer_list<const char*> groups) {
  std::vector<Meld> melds;
  for (const char* group : groups) melds.push_back(meldOf(group));
  return melds;
}

TEST(MeldValidation, ClassifiesGroups) {
  struct Case {
    const char* group;
    int cut;
    MeldState state;
  } cases[] = {
      {"H5 H6", 9, MeldState::NONE},
      {"N-5 H9", 9, MeldState::NONE},
      {"H5 H6 H7", 9, MeldState::PURE_SEQ},
      {"S12 S13 S1", 9, MeldState::PURE_SEQ},
      {"C1 C2 C3", 9, MeldState::PURE_SEQ},
      {"C13 C1 C2", 9, MeldState::NONE},
      {"H5 S9 H7", 9, MeldState::IMPURE_SEQ},
      // A wild seven still counts as itself in a natural run.
      {"H5 H6 H7", 7, MeldState::PURE_SEQ},
      {"H7 S7 D7", 9, MeldState::SET},
      {"H7 S7 D7 C7", 9, MeldState::SET},
      {"H7 H7:1 S7", 9, MeldState::NONE},
      {"H7 S7 N-5", 9, MeldState::JOKER_MELD},
      {"H7 S7 N-5 N-5:1 D9", 9, MeldState::JOKER_MELD},
      {"C13 N-5 S9", 9, MeldState::JOKER_MELD},
      // A run is one suit: two half runs of different suits and a joker are no group.
      {"H5 H6 S9 S10 N-5", 3, MeldState::NONE},
      {"H5 H6 H6:1 N-5", 3, MeldState::NONE},
      {"H5 H9 N-5", 3, MeldState::NONE},
      // A wild card may stand as itself in a run with jokers.
      {"H7 H8 N-5", 7, MeldState::IMPURE_SEQ},
      {"H5 H7 H9 N-5 N-5:1", 12, MeldState::IMPURE_SEQ},
      {"N-5 N-5:1 H9", 9, MeldState::IMPURE_SEQ},
      {"H5 H9:1 N-5", 12, MeldState::NONE},
      {"H5 S6 D7", 9, MeldState::NONE},
      {"C12 C13 C1 N-5", 9, MeldState::IMPURE_SEQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    Meld meld = meldOf(c.group);
    std::string before = notationOf(meld.getAllCards());
    EXPECT_EQ(toString(PlayerRules::isValidMeldGroup(meld, CutJoker::fromFaceValue(c.cut))),
              toString(c.state));
    EXPECT_EQ(notationOf(meld.getAllCards()), before);
  }
}

TEST(MeldValidation, GapTestsReadTheAceHighOrLow) {
  std::vector<Card> jokers = cardsOf("N-5");
  EXPECT_TRUE(PlayerRules::isValidRankSequenceWithJokers(cardsOf("S12 S1"), jokers, 3));
  EXPECT_FALSE(PlayerRules::isValidValueSequenceWithJokers(cardsOf("S12 S1"), jokers, 3));
  EXPECT_TRUE(PlayerRules::isValidValueSequenceWithJokers(cardsOf("S1 S3"), jokers, 3));
  EXPECT_FALSE(PlayerRules::isValidRankSequenceWithJokers(cardsOf("S1 S3"), jokers, 3));
  EXPECT_FALSE(PlayerRules::isValidRankSequenceWithJokers(cardsOf("S5 H6"), jokers, 3));
  EXPECT_FALSE(PlayerRules::isValidRankSequenceWithJokers(cardsOf("S5 S5:1"), jokers, 3));
  EXPECT_FALSE(PlayerRules::isValidRankSequenceWithJokers(cardsOf("S5 S6"), jokers, 4));
  // Two separate runs of one suit are covered by natural runs, though they are not one run.
  EXPECT_TRUE(PlayerRules::isPureSequence(meldOf("H2 H3 H4 H10 H11 H12"), CUT_NINE));
  EXPECT_EQ(PlayerRules::isValidMeldGroup(meldOf("H2 H3 H4 H10 H11 H12"), CUT_NINE), MeldState::NONE);
}

TEST(Declaration, IsShowOverDeclarations) {
  struct Case {
    std::vector<Meld> melds;
    bool valid;
  } cases[] = {
      {meldsOf({"H5 H6 H7 H8", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12"}), true},
      {meldsOf({"H5 H6 N-5 H8", "S2 S3 N-5:1", "C10 D10 S10", "C12 D12 H12"}), false},
      {meldsOf({"C3 C4 C5 C6 C7 C8", "H10 S10 D10 C10", "D12 H12 S12"}), true},
      {meldsOf({"H5 H6 H7", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12", "D1"}), false},
      // The single card comes after 13 counted cards.
      {meldsOf({"H5 H6 H7 H8", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12", "D1"}), true},
      // Only the first meld is counted before the single card stops it.
      {meldsOf({"H5 H6 H7 H8", "D1", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12"}), false},
      // No pure run.
      {meldsOf({"H5 H6 N-5 H8", "S2 S3 N-5:1 S5", "C10 D10 S10", "C12 D12 H12"}), false},
      {meldsOf({"H5 H6 H7 H8", "S2 S3 S4"}), false},
      // A mixed-suit "run" with a joker is no sequence, so it can no longer win a declaration.
      {meldsOf({"C2 C3 C4 C5", "H5 H6 S11 S12 N-5", "C10 D10 S10 H10"}), false},
      {{}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(notationOf(cases[i].melds));
    EXPECT_EQ(PlayerRules::isShow(cases[i].melds, CUT_NINE), cases[i].valid);
  }
}

// Each loose declaration meets every other condition: the same thirteen cards with the loose one
// moved into a group are valid.
TEST(Declaration, RefusesTwelveGroupedCardsAndALooseOne) {
  struct Case {
    std::vector<Meld> loose;
    std::vector<Meld> grouped;
  } cases[] = {
      {meldsOf({"H5 H6 H7 H8", "S2 S3 S4 N-5", "C10 D10 S10 H10", "H4"}),
       meldsOf({"H4 H5 H6 H7 H8", "S2 S3 S4 N-5", "C10 D10 S10 H10"})},
      {meldsOf({"C3 C4 C5 C6 C7 C8", "H10 S10 D10", "D12 H12 S12", "C12"}),
       meldsOf({"C3 C4 C5 C6 C7 C8", "H10 S10 D10", "D12 H12 S12 C12"})},
      {meldsOf({"H5 H6 H7 H8", "S2 S3 S4 N-5", "C10 D10 S10 H10", "N-5:1"}),
       meldsOf({"H5 H6 H7 H8", "S2 S3 S4 N-5 N-5:1", "C10 D10 S10 H10"})},
      {meldsOf({"H4", "H5 H6 H7 H8", "S2 S3 S4 N-5", "C10 D10 S10 H10"}),
       meldsOf({"H4 H5 H6 H7 H8", "S2 S3 S4 N-5", "C10 D10 S10 H10"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(notationOf(c.loose));
    EXPECT_FALSE(PlayerRules::isShow(c.loose, CUT_NINE));
    EXPECT_TRUE(PlayerRules::isShow(c.grouped, CUT_NINE));
  }
}

TEST(Declaration, LosingPointsOverDeclarations) {
  struct Case {
    std::vector<Meld> melds;
    int points;
  } cases[] = {
      {meldsOf({"S2 S3 N-5", "C10 D10 S10", "C12 D12 H12", "H5 H6 N-5:1 H8"}), 80},
      // One pure run and 95 points outside valid groups: capped at 80.
      {meldsOf({"H5 H6 H7", "D13 C12 S11 H10 D10 C1 S1 D3 C2", "H13 D12"}), 80},
      {meldsOf({"H5 H6 H7", "S2 S3 N-5", "D13 C12 S11 H10 D5"}), 45},
      // Two runs: no cap.
      {meldsOf({"H5 H6 H7", "S2 S3 N-5", "D13 C12 S11 H10 D10 C1 S1 D3 C2", "H13 D12"}), 95},
      // A run of six counts as two sequences.
      {meldsOf({"C3 C4 C5 C6 C7 C8", "D13 C12 S11 H10 D10 C1 S1"}), 70},
      // Jokers outside valid groups add nothing.
      {meldsOf({"H5 H6 H7", "S2 S3 S4", "D13 N-5", "H9 S9:1"}), 10},
      {meldsOf({"H5 H6 H7 H8", "S2 S3 N-5", "C10 D10 S10", "C12 D12 H12"}), 0},
      {{}, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(notationOf(c.melds));
    EXPECT_EQ(PlayerRules::getLosingPoints(c.melds, CUT_NINE), c.points);
  }
  EXPECT_EQ(PlayerRules::getMeldSum(meldOf("D13 H9 N-5 C4"), CUT_NINE), 14);
}

TEST(Declaration, ShowCorrectUsesTheAnalysersMelds) {
  EXPECT_TRUE(
      PlayerRules::isShowCorrect(cardsOf("H5 H6 H7 H8 S2 S3 S4 C10 D10 S10 C12 D12 H12 N-5"), CUT_NINE));
  EXPECT_FALSE(
      PlayerRules::isShowCorrect(cardsOf("H5 H6 H7 H8 S2 S3 S5 C10 D10 S11 C12 D12 H1 D1"), CUT_NINE));
}

}  // namespace
}  // namespace rummy
