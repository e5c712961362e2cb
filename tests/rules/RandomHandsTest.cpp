/*
 * Deals thousands of random hands and checks properties that must hold for whatever hand comes up,
 * instead of fixed results. The fixture supplies a hand and a cut joker from one generator, so
 * each test draws its cases in a fixed order. The tests check that grouping and sorting keep the
 * same cards, that natural runs pass the run check, that a discard comes from the hand, and that
 * rule checks leave their input alone. SCOPED_TRACE prints the cut and the hand, which is enough
 * to write a failing case as a fixed test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "HandNotation.h"
#include "rules/Deck.h"
#include "rules/PlayerRules.h"
#include "rules/Rummy.h"

namespace rummy {
namespace {

// Hands dealt from shuffled two-pack decks, some drawn from two suits only so that runs, sets and
// overlapping searches are common.
class RandomHands : public ::testing::Test {
 protected:
  static constexpr int HAND_COUNT = 3000;

  std::vector<Card> nextHand() {
    Deck deck;
    deck.createDeck();
    deck.updateDeck(Deck::shuffleIndices(deck.mDeck, mRandom));
    std::uniform_int_distribution<int> size(1, 14);
    // About a third of the hands get a random size from 1 to 14; the others have 13 or 14 cards.
    const size_t handSize = mRandom() % 3 == 0 ? size(mRandom) : 13 + mRandom() % 2;
    const bool fewSuits = mRandom() % 2 == 0;
    // Both draws may give the same suit, which makes hands of nearly one suit.
    const int suitA = static_cast<int>(mRandom() % 4), suitB = static_cast<int>(mRandom() % 4);
    std::vector<Card> hand;
    while (std::optional<Card> card = deck.getCard()) {
      int suit = static_cast<int>(card->mSymbol);
      // In a two-suit hand a card of another suit still gets in about one time in six, and printed
      // jokers are kept. If the deck runs out first, the hand stays shorter than handSize.
      if (fewSuits && suit != suitA && suit != suitB && !card->isPrintedJoker() && mRandom() % 6 != 0)
        continue;
      hand.push_back(*card);
      if (hand.size() == handSize) break;
    }
    return hand;
  }

  // Face values 1 ... 13, or a cut printed joker (twos wild).
  CutJoker nextCut() {
    int faceValue = static_cast<int>(mRandom() % 14) + 1;
    return CutJoker::fromFaceValue(faceValue == 14 ? Card::JOKER_VALUE : faceValue);
  }

  static std::vector<std::string> codesOf(const std::vector<Card>& cards) {
    std::vector<std::string> codes;
    for (const Card& card : cards) codes.push_back(card.toCode());
    // Sorted codes compare two hands regardless of order but with duplicates counted.
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  // The fixed seed repeats the same draws on each run, and each test starts from it anew because
  // gtest builds a fresh fixture per test. An added or removed draw changes the hands that follow.
  std::mt19937 mRandom{20261223};
};

TEST_F(RandomHands, GetMeldsKeepsExactlyTheGivenCards) {
  for (int i = 0; i < HAND_COUNT; ++i) {
    std::vector<Card> hand = nextHand();
    CutJoker cut = nextCut();
    SCOPED_TRACE("cut " + std::to_string(cut.faceValue()) + ": " + notationOf(hand));
    std::vector<Card> leftover = hand;
    std::vector<Meld> melds = Rummy(cut).getMelds(leftover);
    std::vector<Card> all = leftover;
    for (const Meld& meld : melds) {
      ASSERT_GT(meld.getCardCount(), 0);
      all.insert(all.end(), meld.getAllCards().begin(), meld.getAllCards().end());
    }
    ASSERT_EQ(codesOf(all), codesOf(hand));
  }
}

TEST_F(RandomHands, SortKeepsExactlyTheGivenCards) {
  for (int i = 0; i < HAND_COUNT; ++i) {
    std::vector<Card> hand = nextHand();
    CutJoker cut = nextCut();
    SCOPED_TRACE("cut " + std::to_string(cut.faceValue()) + ": " + notationOf(hand));
    std::vector<Card> cards = hand;
    Rummy rummy(cut);
    rummy.sort(cards);
    ASSERT_EQ(codesOf(cards), codesOf(hand));
  }
}

TEST_F(RandomHands, NaturalRunsAreRunsAndADiscardIsAlwaysFound) {
  for (int i = 0; i < HAND_COUNT; ++i) {
    std::vector<Card> hand = nextHand();
    CutJoker cut = nextCut();
    SCOPED_TRACE("cut " + std::to_string(cut.faceValue()) + ": " + notationOf(hand));
    std::vector<Card> cards = hand;
    for (Meld& run : Rummy(cut).getAllSequences(cards)) ASSERT_TRUE(Rummy::isPureSequence(run));
    std::optional<Card> discard = PlayerRules::getDiscardCard(hand, cut);
    ASSERT_TRUE(discard.has_value());
    ASSERT_NE(std::find(hand.begin(), hand.end(), *discard), hand.end());
  }
}

// Hands split into random groups, as a user might declare them.
TEST_F(RandomHands, RuleChecksLeaveTheGroupsAsTheyWere) {
  for (int i = 0; i < HAND_COUNT / 3; ++i) {
    std::vector<Card> hand = nextHand();
    CutJoker cut = nextCut();
    std::vector<Meld> melds;
    for (size_t start = 0; start < hand.size();) {
      size_t size = std::min(hand.size() - start, static_cast<size_t>(1 + mRandom() % 5));
      melds.emplace_back(std::vector<Card>(hand.begin() + start, hand.begin() + start + size));
      start += size;
    }
    const std::vector<Meld> before = melds;
    SCOPED_TRACE("cut " + std::to_string(cut.faceValue()) + ": " + notationOf(melds));
    bool allValid = true;
    // The &= does not short-circuit, so each meld is checked even after an invalid one.
    for (const Meld& meld : melds) allValid &= isValidState(PlayerRules::isValidMeldGroup(meld, cut));
    const bool show = PlayerRules::isShow(melds, cut);
    const int points = PlayerRules::getLosingPoints(melds, cut);
    EXPECT_GE(points, 0);
    // A show alone does not promise 0 points, since a declaration can pass with a stray group in
    // it; hence the second condition.
    if (show && allValid) {
      EXPECT_EQ(points, 0);
    }
    for (size_t m = 0; m < melds.size(); ++m) {
      ASSERT_EQ(notationOf(melds[m].getAllCards()), notationOf(before[m].getAllCards()));
    }
  }
}

}  // namespace
}  // namespace rummy
