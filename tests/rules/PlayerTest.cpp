/*
 * Checks that a seat can hold the table's own card objects and still use the card rules. The seat
 * template is filled with a fake handle that has an id and a card; the rules see the card through
 * cardOf, while the tests follow the ids. This shows that sorting, lookup and discarding act on
 * the objects dealt to the seat, not on fresh copies of equal cards.
 */
#include <gtest/gtest.h>

#include "HandNotation.h"
#include "rules/Player.h"

namespace rummy::table_side {

// Stands in for the table's card object handle: a seat must work on handles, not on card values.
struct FakeCardObject {
  int mObjectId;
  Card mCard;
  // Two objects are equal by id alone, whatever card they show.
  bool operator==(const FakeCardObject& other) const { return mObjectId == other.mObjectId; }
};
const Card& cardOf(const FakeCardObject& object) {
  return object.mCard;
}

namespace {

using Seat = BasicPlayer<FakeCardObject>;

Seat seatWith(const std::string& hand) {
  Seat seat;
  int id = 100;
  // Ids follow the order of the hand from 100 on, so the card at index 4 has id 104.
  for (const Card& card : cardsOf(hand)) seat.addCard({id++, card});
  return seat;
}

std::vector<int> idsOf(const std::vector<FakeCardObject>& objects) {
  std::vector<int> ids;
  for (const FakeCardObject& object : objects) ids.push_back(object.mObjectId);
  return ids;
}

TEST(PlayerSeat, SortReordersTheSameObjects) {
  Seat seat = seatWith("C9 C10 H5 H6 H7 H12 D1 D3 D13 S2 S8 S13 N-5");
  seat.sort(CutJoker::fromFaceValue(4));
  EXPECT_EQ(notationOf(seat.getCards()), "H7 H6 H5 C9 C10 N-5 D1 D3 S13 D13 S2 S8 H12");
  std::vector<int> ids = idsOf(seat.mCards);
  std::sort(ids.begin(), ids.end());
  // Once sorted, the 13 ids must be 100 to 112 without a gap, so no object was lost, doubled or
  // made anew.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], 100 + static_cast<int>(i));
  EXPECT_EQ(seat.mCards.front().mObjectId, 104);
}

TEST(PlayerSeat, LooksUpObjectsAndTakesThemOut) {
  Seat seat = seatWith("H7 H7:1 S2");
  EXPECT_EQ(seat.getCardObject(oneCard("H7:1"))->mObjectId, 101);
  EXPECT_FALSE(seat.getCardObject(oneCard("D7")).has_value());
  // The result keeps the order of the meld and has an empty entry for D7, which the seat does not
  // hold.
  std::vector<std::optional<FakeCardObject>> objects = seat.getCardObjects(meldOf("S2 D7 H7"));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->mObjectId, 102);
  EXPECT_FALSE(objects[1].has_value());
  EXPECT_EQ(objects[2]->mObjectId, 100);
  EXPECT_TRUE(seat.ifExists(oneCard("H7")));

  FakeCardObject grouped{200, oneCard("C5")};
  seat.mGroupedCards.push_back(grouped);
  seat.discardCard(seat.mCards[0]);
  EXPECT_EQ(notationOf(seat.getCards()), "H7:1 S2");
  seat.discardCard(grouped);
  EXPECT_TRUE(seat.mGroupedCards.empty());
  // An id the seat does not know removes nothing.
  seat.discardCard({999, oneCard("D1")});
  EXPECT_EQ(seat.mCards.size(), 2u);
}

TEST(PlayerSeat, ResetEmptiesTheHandAndMeldsOnly) {
  Seat seat = seatWith("H5 H6 H7");
  seat.mPlayerMelds.push_back(meldOf("H5 H6 H7"));
  seat.mGroupedCards.push_back({1, oneCard("C2")});
  seat.mChips = 5000;
  seat.mID = 3;
  seat.reset();
  EXPECT_TRUE(seat.mCards.empty());
  EXPECT_TRUE(seat.mGroupedCards.empty());
  EXPECT_TRUE(seat.mPlayerMelds.empty());
  EXPECT_EQ(seat.mChips, 5000);
  EXPECT_EQ(seat.mID, 3);
}

TEST(PlayerSeat, DecisionsWorkOnTheSeatsHand) {
  CutJoker cut = CutJoker::fromFaceValue(4);
  Seat seat = seatWith("S2 H9 C11 C6 D13 H1 H2 H3 S10 S11 S12 C8 D8 H8");
  std::optional<FakeCardObject> discard = seat.getDiscardCard(cut);
  ASSERT_TRUE(discard.has_value());
  EXPECT_EQ(discard->mObjectId, 104);
  EXPECT_FALSE(seat.isShowCorrect(cut));
  EXPECT_TRUE(seat.isDiscardCardUseful(oneCard("S9"), cut));
  EXPECT_EQ(seat.getAllMelds(cut).size(), 3u);

  seat.mPlayerMelds = {meldOf("H1 H2 H3"), meldOf("S10 S11 S12"), meldOf("S2 H9 C11")};
  // The first two melds are runs; the third is no group and costs 2 + 9 + 10 = 21.
  EXPECT_EQ(seat.getLosingPoints(cut), 21);
}

}  // namespace
}  // namespace rummy::table_side
