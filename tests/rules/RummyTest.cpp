/*
 * Runs the Rummy grouping rules on hands written as short text, from pair and group checks,
 * through the searches that pull melds out of a hand, to getMelds and sort on whole hands. Cards
 * are parsed from text and results are turned back into text, so the order of cards and melds is
 * part of what is expected. The searches take the hand by reference and shrink it, which is why
 * the leftover is read from the same vector after the call. The cut card decides which face value
 * is wild, and therefore counts 0 points.
 */
#include <gtest/gtest.h>

#include "HandNotation.h"
#include "rules/Rummy.h"

namespace rummy {
namespace {

// The ace is next to both the king and the two, but a run can't pass through it: H13 H1 and H1 H2
// are sequences, while H13 H2 isn't even a half sequence. Each pair that is a sequence is expected
// to be a half sequence too, since a half sequence covers a distance of one or two.
TEST(RummyPairs, SequenceAndHalfSequenceReadTheAceBothWays) {
  struct Case {
    const char *a, *b;
    bool sequence, halfSequence;
  } cases[] = {
      {"H5", "H6", true, true},     {"H13", "H1", true, true},      {"H1", "H2", true, true},
      {"H5", "H7", false, true},    {"H12", "H1", false, true},     {"H1", "H3", false, true},
      {"H5", "H8", false, false},   {"H13", "H2", false, false},    {"H5", "S6", false, false},
      {"H5", "H5:1", false, false}, {"N-5", "N-5:1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    Card a = oneCard(c.a), b = oneCard(c.b);
    EXPECT_EQ(Rummy::isSequence(a, b), c.sequence);
    EXPECT_EQ(Rummy::isHalfSequence(&a, &b), c.halfSequence);
  }
  Card five = oneCard("H5");
  EXPECT_FALSE(Rummy::isHalfSequence(&five, nullptr));
  Card otherSuit = oneCard("S5");
  Card otherPack = oneCard("H5:1");
  // A set needs the same face value in different suits, so H5 from the second pack doesn't pair
  // with H5.
  EXPECT_TRUE(Rummy::isSet(five, &otherSuit));
  EXPECT_FALSE(Rummy::isSet(five, &otherPack));
  EXPECT_FALSE(Rummy::isSet(five, nullptr));
}

TEST(RummyGroups, PureSequenceAndValidSet) {
  struct Case {
    const char* cards;
    bool pure;
    const char* orderAfter;
  } cases[] = {
      {"S12 S13 S1", true, "S1 S13 S12"}, {"C3 C1 C2", true, "C1 C2 C3"}, {"C13 C1 C2", false, ""},
      {"H5 H7 H6", true, "H7 H6 H5"},     {"H5 S6 H7", false, ""},        {"H5 H6 H6:1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Meld meld = meldOf(c.cards);
    // The check must run before the order is compared, because the cards are expected in run order
    // afterwards: H5 H7 H6 reads H7 H6 H5, while a run holding the ace starts with it.
    EXPECT_EQ(Rummy::isPureSequence(meld), c.pure);
    if (c.pure) {
      EXPECT_EQ(notationOf(meld.getAllCards()), c.orderAfter);
    }
  }
  Meld set = meldOf("H7 S7 D7");
  // The card count must exceed the second argument: three cards pass with 2, two cards fail with 2
  // but pass with 1.
  EXPECT_TRUE(Rummy::isValidSet(set, 2));
  EXPECT_EQ(notationOf(set.getAllCards()), "S7 H7 D7");
  Meld pair = meldOf("H7 S7");
  EXPECT_FALSE(Rummy::isValidSet(pair, 2));
  EXPECT_TRUE(Rummy::isValidSet(pair, 1));
  // Three cards are enough here, but the second heart breaks the rule of one card per suit.
  Meld twice = meldOf("H7 S7 H7:1");
  EXPECT_FALSE(Rummy::isValidSet(twice, 2));
  Meld mixed = meldOf("H7 S7 D8");
  EXPECT_FALSE(Rummy::isValidSet(mixed, 2));
}

// Where no run is found the hand still comes back ordered, as C13 C1 C2 shows. In the last hand
// the spades (9+10+10 = 29) are listed before the longer heart run (2+3+0+5 = 10, the four being
// wild).
TEST(RummyRuns, AllSequencesSettleOverlapsAndCutWraps) {
  struct Case {
    const char* hand;
    int cut;
    const char* runs;
    const char* leftover;
  } cases[] = {
      // The ace goes to the run with more points: A-K-Q (30) beats A-2-3 (15).
      {"S12 S13 S1 S2 S3", 4, "[S1 S13 S12]", "S2 S3"},
      {"C13 C1 C2", 4, "", "C1 C2 C13"},
      {"H5 H6 H6:1 H7", 4, "[H7 H6 H5]", "H6:1"},
      {"D1 D2 D3 H9", 4, "[D1 D2 D3]", "H9"},
      // The wild four counts 0, so A-2-...-6 (26) gives the ace up to A-K-Q (30).
      {"S12 S13 S1 S2 S3 S4 S5 S6", 4, "[S1 S13 S12][S2 S3 S4 S5 S6]", ""},
      // Equal points (30 each) and different sizes: the longer run keeps the shared ace, so no card
      // ends in two runs.
      {"S12 S13 S1 S2 S3 S4 S5 S6", 9, "[S1 S2 S3 S4 S5 S6]", "S12 S13"},
      {"H2 H3 H4 H5 S9 S10 S11", 4, "[S11 S10 S9][H5 H4 H3 H2]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    std::vector<Card> cards = cardsOf(c.hand);
    std::vector<Meld> runs = Rummy(CutJoker::fromFaceValue(c.cut)).getAllSequences(cards);
    EXPECT_EQ(notationOf(runs), c.runs);
    EXPECT_EQ(notationOf(cards), c.leftover);
  }
}

// Two cards are enough for a half run, and the single gap is for the whole run: H5 H7 H9 would
// need two gaps, so H9 stays behind, while H5 H6 H8 H9 needs one.
TEST(RummyHalfGroups, HalfRunsAllowOneGap) {
  struct Case {
    const char* hand;
    const char* halfRuns;
    const char* leftover;
  } cases[] = {
      {"H5 H6 H8", "[H5 H6 H8]", ""}, {"H5 H7 H9", "[H5 H7]", "H9"},  {"H5 H6 H8 H9", "[H5 H6 H8 H9]", ""},
      {"S13 S1", "[S1 S13]", ""},     {"C9 D10 S3", "", "C9 D10 S3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    std::vector<Card> cards = cardsOf(c.hand);
    EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getHalfSequences(cards)), c.halfRuns);
    EXPECT_EQ(notationOf(cards), c.leftover);
  }
}

TEST(RummySets, SetsDependOnTheStartingCard) {
  struct Case {
    const char* hand;
    const char* sets;
    const char* leftover;
  } cases[] = {
      {"H7 S7 D7", "[S7 H7 D7]", ""},
      {"H7 S7 D7 C7 S9", "[S7 H7 C7 D7]", "S9"},
      // The second heart spoils every meld it enters; only the start at the diamond avoids it.
      {"H7 S7 D7 H7:1", "[S7 H7 D7]", "H7:1"},
      {"H7 S7 H9", "", "S7 H7 H9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    std::vector<Card> cards = cardsOf(c.hand);
    EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getSets(cards)), c.sets);
    EXPECT_EQ(notationOf(cards), c.leftover);
  }
  // Half sets are pairs of one face value in two suits; H2 has no partner and stays in the hand.
  std::vector<Card> pairs = cardsOf("H7 S7 D9 C9 H2");
  EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getHalfSets(pairs)), "[S7 H7][C9 D9]");
  EXPECT_EQ(notationOf(pairs), "H2");
}

TEST(RummyJokers, GetJokersTakesWildCardsThenPrintedJokers) {
  std::vector<Card> cards = cardsOf("N-5 H4 S9 N-5:1 C4:1");
  // With cut four, H4 and C4:1 are wild whatever their suit or pack, and they come out ahead of
  // N-5 although N-5 is first in the hand.
  std::vector<Card> jokers = Rummy(CUT_FOUR).getJokers(cards);
  EXPECT_EQ(notationOf(jokers), "H4 C4:1 N-5 N-5:1");
  EXPECT_EQ(notationOf(cards), "S9");
}

TEST(RummyJokers, MakeMeldWithJokersFavoursTheMostPoints) {
  std::vector<Meld> halfRuns = {meldOf("H2 H3"), meldOf("S12 S13"), meldOf("C6 C7")};
  std::vector<Card> jokers = cardsOf("N-5");
  // The melds are reordered by points, Q-K (20), 6-7 (13), 2-3 (5), and the only joker goes to the
  // first of them.
  Rummy(CUT_FOUR).makeMeldWithJokers(halfRuns, jokers);
  EXPECT_EQ(notationOf(halfRuns), "[S12 S13 N-5][C6 C7][H2 H3]");
  EXPECT_TRUE(jokers.empty());

  std::vector<Meld> two = {meldOf("H2 H3"), meldOf("C6 C7")};
  jokers = cardsOf("N-5 N-5:1 H4");
  // One call gives each meld at most one joker, in list order, so the third joker stays in the
  // vector for the caller.
  Rummy(CUT_FOUR).makeMeldWithJokers(two, jokers);
  EXPECT_EQ(notationOf(two), "[C6 C7 N-5][H2 H3 N-5:1]");
  EXPECT_EQ(notationOf(jokers), "H4");
}

// Half runs get jokers before half sets: in the first hand N-5 completes C9 C10 (19 points)
// although the pair of kings counts 20.
TEST(RummyMelds, GetMeldsOnTheDescribedHands) {
  struct Case {
    const char* hand;
    int cut;
    const char* melds;
    const char* leftover;
  } cases[] = {
      {"H5 H6 H7 C9 C10 D13 S13 N-5 S2", 4, "[H7 H6 H5][C9 C10 N-5][S13 D13]", "S2"},
      // Jokers with nothing to join stay at the end of the leftover.
      {"H5 H6 H7 S9 D1 N-5 C4", 4, "[H7 H6 H5]", "S9 D1 C4 N-5"},
      // The first run never receives a joker in the last spreading step.
      {"H5 H6 H7 S9 S10 S11 N-5", 4, "[H7 H6 H5 N-5][S11 S10 S9]", ""},
      // Everything melded: the two-card half groups go back, sorted by face value.
      {"H5 H6 H7 S9 S10 C2 D2", 4, "[H7 H6 H5]", "C2 D2 S9 S10"},
      {"H5 H6 H7 H8 S3 D3 C3 H10 H11", 4, "[H8 H7 H6 H5][S3 C3 D3]", "H10 H11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    std::vector<Card> cards = cardsOf(c.hand);
    EXPECT_EQ(notationOf(Rummy(CutJoker::fromFaceValue(c.cut)).getMelds(cards)), c.melds);
    EXPECT_EQ(notationOf(cards), c.leftover);
  }
}

TEST(RummyMelds, SequenceMeldsAndSetMelds) {
  std::vector<Card> cards = cardsOf("H5 H6 H7 C9 C10 N-5 S2 D2");
  // Only runs are built here, so the pair S2 D2 stays in the hand.
  EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getSequenceMelds(cards)), "[H7 H6 H5][C9 C10 N-5]");
  EXPECT_EQ(notationOf(cards), "S2 D2");

  cards = cardsOf("H7 S7 D7 C9 D9 H3 S3 N-5 C13");
  EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getSetMelds(cards)), "[S7 H7 D7][C9 D9 N-5][S3 H3]");
  // Without loose cards such as H3, S3 and C13 to spare, only the full set is returned, and C9 D9
  // with the joker is not reported as a meld.
  cards = cardsOf("H7 S7 D7 C9 D9 N-5");
  EXPECT_EQ(notationOf(Rummy(CUT_FOUR).getSetMelds(cards)), "[S7 H7 D7]");
}

TEST(RummySort, LaysOutTheDescribedHand) {
  std::vector<Card> cards = cardsOf("C9 C10 H5 H6 H7 H12 D1 D3 D13 S2 S8 S13 N-5");
  Rummy rummy(CUT_FOUR);
  std::vector<Card>& sorted = rummy.sort(cards);
  // The sort works in place and returns the caller's own vector.
  EXPECT_EQ(&sorted, &cards);
  // The layout reads as the run H7 H6 H5, the completed C9 C10 N-5, the half run D1 D3, the pair
  // S13 D13, and then the loose cards by face value.
  EXPECT_EQ(notationOf(cards), "H7 H6 H5 C9 C10 N-5 D1 D3 S13 D13 S2 S8 H12");
}

TEST(RummySort, JokersBeyondTheHalfRunsGoToHalfSets) {
  std::vector<Card> cards = cardsOf("H5 H6 H7 S9 D9 N-5 N-5:1 C13");
  Rummy rummy(CUT_FOUR);
  rummy.sort(cards);
  // There is no half run, so the first joker joins S9 D9; the second finds no other pair and ends
  // up behind the loose C13.
  EXPECT_EQ(notationOf(cards), "H7 H6 H5 S9 D9 N-5 C13 N-5:1");
}

}  // namespace
}  // namespace rummy
