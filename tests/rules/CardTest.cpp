/*
 * Checks how cards are read from text, written back and judged as wild. Two text forms lead to the
 * same Card: the deck code, read by Card::fromCode and written by toCode, and the short notation,
 * read by parseCardNotation and written by toNotation. Fixed tables pin the accepted and refused
 * spellings first, then random text is put through both readers. The notation reader is the
 * stricter one: it refuses an unreadable pack that fromCode takes as 0.
 */
#include <gtest/gtest.h>

#include <random>

#include "HandNotation.h"
#include "rules/Card.h"
#include "rules/CardNotation.h"
#include "rules/CutJoker.h"

namespace rummy {
namespace {

// The cases fill this struct by position, so the order of the four numbers matters. They differ
// most for an ace: face value 1, rank 14, value 10.
struct CodeCase {
  const char* code;
  CardSymbols symbol;
  FaceCards faceCard;
  int deck, faceValue, rank, value;
};

TEST(CardCode, ReadsEveryKindOfCode) {
  const CodeCase cases[] = {
      {"a,d, 0", CardSymbols::Diamond, FaceCards::Ace, 0, 1, 14, 10},
      {"0,0,1", CardSymbols::None, FaceCards::None, 1, -5, -5, -5},
      {"10,s, 1", CardSymbols::Spade, FaceCards::Ten, 1, 10, 10, 10},
      {"2,c, 0", CardSymbols::Club, FaceCards::Two, 0, 2, 2, 2},
      {"j,h, 0", CardSymbols::Heart, FaceCards::Jack, 0, 11, 11, 10},
      {"q,c, 1", CardSymbols::Club, FaceCards::Queen, 1, 12, 12, 10},
      {"k,s, 0", CardSymbols::Spade, FaceCards::King, 0, 13, 13, 10},
      // Blanks in the pack field are ignored; an unreadable pack reads as 0.
      {"7,h,  1 ", CardSymbols::Heart, FaceCards::Seven, 1, 7, 7, 7},
      {"7,h, x", CardSymbols::Heart, FaceCards::Seven, 0, 7, 7, 7},
      {"7,h", CardSymbols::Heart, FaceCards::Seven, 0, 7, 7, 7},
      // The suit is a substring test in the order s, d, h, c, the last match winning.
      {"5,sc, 0", CardSymbols::Club, FaceCards::Five, 0, 5, 5, 5},
      {"5,hd, 0", CardSymbols::Heart, FaceCards::Five, 0, 5, 5, 5},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    std::optional<Card> card = Card::fromCode(c.code);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->mSymbol, c.symbol);
    EXPECT_EQ(card->mFaceCard, c.faceCard);
    EXPECT_EQ(card->mDeck, c.deck);
    EXPECT_EQ(card->mFaceValue, c.faceValue);
    EXPECT_EQ(card->mRank, c.rank);
    EXPECT_EQ(card->mValue, c.value);
  }
}

// Faces are matched exactly: an ace or jack must be written as its letter, so 1 and 11 are
// refused, and a capital J is not a jack.
TEST(CardCode, UnreadableFaceGivesNoCard) {
  for (const char* code : {"x,h, 0", "1,h, 0", "11,h, 0", "", ",h, 0", "J,h, 0"}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(Card::fromCode(code).has_value());
  }
}

// These codes use the spacing that toCode writes, a blank before the pack of a suited card and
// none for a printed joker, so the text itself can be compared.
TEST(CardCode, WritesWhatItReads) {
  for (const char* code : {"2,c, 0", "10,h, 1", "a,d, 0", "j,s, 1", "0,0,0", "0,0,1"}) {
    EXPECT_EQ(Card::fromCode(code)->toCode(), code);
  }
}

TEST(Card, CompareIgnoresThePackButToStringShowsIt) {
  Card king0 = *Card::fromCode("k,c, 0");
  Card king1 = *Card::fromCode("k,c, 1");
  EXPECT_TRUE(king0.compare(king1));
  // Equality does count the pack, so the two copies of a king stay distinct cards even though
  // compare matches them.
  EXPECT_FALSE(king0 == king1);
  EXPECT_EQ(king0.toString(), "C13, 0");
  EXPECT_EQ(king1.toString(), "C13, 1");
  EXPECT_FALSE(king0.compare(*Card::fromCode("k,s, 0")));
  EXPECT_EQ(Card::printedJoker(0).toString(), "N-5, 0");
  EXPECT_EQ(Card::fromCode("q,h, 0")->toString(), "H12, 0");
}

TEST(Card, WildCardsFollowTheCutJoker) {
  Card aceOfHearts = oneCard("H1");
  Card aceOfSpades = oneCard("S1:1");
  Card two = oneCard("C2");
  Card joker = Card::printedJoker(1);
  // Cutting one ace makes aces of other suits and packs wild, while a printed joker is wild
  // whatever was cut.
  CutJoker cutAce = CutJoker::fromCard(oneCard("D1"));
  EXPECT_TRUE(aceOfHearts.isJoker(cutAce));
  EXPECT_TRUE(aceOfSpades.isJoker(cutAce));
  EXPECT_FALSE(two.isJoker(cutAce));
  EXPECT_TRUE(joker.isJoker(cutAce));

  // With a printed joker as the cut card, the two becomes wild and the ace does not.
  CutJoker cutPrinted = CutJoker::fromCard(Card::printedJoker(0));
  EXPECT_TRUE(two.isJoker(cutPrinted));
  EXPECT_FALSE(aceOfHearts.isJoker(cutPrinted));
  EXPECT_TRUE(joker.isJoker(cutPrinted));

  // A default CutJoker stands for no cut yet, when a printed joker is already wild but the two is
  // not.
  CutJoker beforeTheCut;
  EXPECT_FALSE(two.isJoker(beforeTheCut));
  EXPECT_TRUE(joker.isJoker(beforeTheCut));
}

TEST(CardNotation, ReadsShortFormsAndDeckCodes) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {{"H5", "5,h, 0"}, {"D1:1", "a,d, 1"}, {"S13", "k,s, 0"},      {"c12:0", "q,c, 0"},
               {"N-5", "0,0,0"}, {"JK:1", "0,0,1"},  {"10,h, 1", "10,h, 1"}, {"10,h,1", "10,h, 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument is the number of packs: with 2, packs 0 and 1 are accepted and H5:2 is
    // refused. A pack left out reads as 0.
    std::optional<Card> card = parseCardNotation(c.text, 2);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->toCode(), c.code);
    EXPECT_EQ(parseCardNotation(toNotation(*card), 2), card);
  }
  for (const char* bad : {"H0", "H14", "X5", "H5:2", "H5:-1", "H5:", "H", "5", "10,h, x", "1,h, 0", "10,H, 1",
                          "N-4", "H 5", "", "10,,0", "k, , 1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseCardNotation(bad, 2).has_value());
  }
}

// Codes and notation come from other peers and from users: whatever the text, reading it must give a
// well-formed card or nothing, and what the notation accepts must read back as itself.
TEST(CardNotation, ArbitraryTextGivesAWellFormedCardOrNothing) {
  // Made of characters that occur in the two text forms, plus a few strays, so random strings have
  // a fair chance of being nearly or fully readable.
  const std::string alphabet = "0123456789,: -+NJKjkqasdhcSDHCx\t";
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(99);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (size_t n = random() % 10; n > 0; --n) text += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(text);
    for (std::optional<Card> card : {Card::fromCode(text), parseCardNotation(text, 2)}) {
      if (!card) continue;
      if (card->isPrintedJoker()) {
        EXPECT_EQ(card->mSymbol, CardSymbols::None);
        EXPECT_EQ(card->mRank, Card::JOKER_VALUE);
      } else {
        ASSERT_GE(card->mFaceValue, 1);
        ASSERT_LE(card->mFaceValue, 13);
        EXPECT_EQ(card->mRank, card->mFaceValue == 1 ? 14 : card->mFaceValue);
        // For example, an ace has rank 14 and value 10, a king 13 and 10, a seven 7 and 7.
        EXPECT_EQ(card->mValue, std::min(card->mRank, 10));
      }
      EXPECT_GE(card->mDeck, 0);
    }
    if (std::optional<Card> card = parseCardNotation(text, 2)) {
      // Cards are compared rather than texts, since several spellings can name one card: 10,h,1 is
      // written back as 10,h, 1.
      EXPECT_EQ(parseCardNotation(toNotation(*card), 2), card);
      EXPECT_EQ(Card::fromCode(card->toCode()), card);
    }
  }
}

}  // namespace
}  // namespace rummy
