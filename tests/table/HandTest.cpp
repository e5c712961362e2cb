// The local user's hand: drag and drop, taps, sort, groups with their markers and the Declare button.

#include <set>

#include "HandFixture.h"
#include "platform/core/FadeGroup.h"
#include "rules/Rummy.h"

namespace rummy::table {
namespace {

TEST_F(HandTest, ACardDroppedAtTheLeftOfTheHandMovesToTheFirstSlot) {
  startTable();
  runUntilFirstTurn();
  CardRef moved = localHand()[5];
  const platform::Vec3 hand = game().widgets().mPlayerTarget->position();
  // The drop point is 60 - 40 = 20 units from the hand's origin, left of the first card's place at
  // 60, so the card belongs before it.
  mRunner->drag(grab(moved), {hand.x + slotX(0) - 40.0f, -380});
  mRunner->runFor(0.5);
  EXPECT_EQ(localHand()[0].get(), moved.get());
  EXPECT_EQ(moved->object().parent(), game().widgets().mPlayerTarget.get());
  EXPECT_EQ(moved->object().siblingIndex(), 0);
  for (std::size_t i = 0; i < localHand().size(); ++i)
    EXPECT_FLOAT_EQ(localHand()[i]->object().localPosition().x, slotX(static_cast<int>(i)));
  EXPECT_EQ(localHand().size(), 13u);
}

TEST_F(HandTest, ADropOutsideTheHandReturnsTheCardUntilACardWasDrawn) {
  startTable();
  runUntilFirstTurn();
  std::vector<CardRef> before = localHand();
  mRunner->drag(grab(localHand()[4]), pilePoint());
  mRunner->runFor(0.5);
  EXPECT_EQ(localHand(), before) << "with 13 cards nothing is discarded";
  EXPECT_FLOAT_EQ(before[4]->object().localPosition().x, slotX(4));
  EXPECT_TRUE(local().mIsTurn);

  drawFromDeck();
  // The open card cannot be taken after a draw: it slides back to the pile in 0.4 s.
  CardRef open = game().openCardView();
  // Forced on so that the pointer can pick the card up and the refusal is left to the drop.
  open->mIsDraggable = true;
  mRunner->drag(open->object().position().xy(), handPoint());
  EXPECT_EQ(open->object().parent(), game().widgets().mDiscardArea.get());
  // Just past the 0.4 s slide: the card has hung under the pile's object since the drop, and now
  // its offset is back to 0 too.
  mRunner->runFor(0.41);
  EXPECT_FLOAT_EQ(open->object().localPosition().x, 0.0f);
  EXPECT_EQ(localHand().size(), 14u);

  CardRef discarded = localHand()[2];
  mRunner->drag(grab(discarded), pilePoint());
  EXPECT_EQ(localHand().size(), 13u);
  EXPECT_EQ(game().openCardView().get(), discarded.get());
  // The local turn ends with the discard itself, while seat 2 gets its turn only 0.5 s later, so
  // for that time neither of the two has it.
  EXPECT_FALSE(local().mIsTurn);
}

TEST_F(HandTest, TheOpenCardDroppedIntoTheHandIsTaken) {
  startTable();
  runUntilFirstTurn();
  CardRef open = game().openCardView();
  mRunner->drag(open->object().position().xy(), handPoint());
  EXPECT_EQ(localHand().size(), 14u);
  EXPECT_TRUE(game().isLocalHandCard(*open));
  EXPECT_TRUE(stateOf(1).drawnThisTurn);
  EXPECT_NE(game().openCardView().get(), open.get());
  EXPECT_FALSE(game().deckTopView()->mIsDraggable) << "one take per turn";
}

class TimeOutDuringADragTest : public HandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TimeOutDuringADragTest, TheDropPutsTheCardBackTheAutoPlayDiscardsAndTheHandStaysUsable) {
  const bool drawFirst = GetParam();
  startTable();
  runUntilFirstTurn();
  if (drawFirst) drawFromDeck();
  CardRef dragged = localHand()[2];
  // The automatic play discards the fourteenth card after a draw, or the closed deck's top card
  // without one; the dragged card in slot 2 is neither. Both are read now, as the hand and the
  // deck change at the time-out.
  CardRef discarded = drawFirst ? localHand()[13] : game().deckTopView();
  // The pointer is driven step by step, since a full drag would also let go; the card must stay
  // held for the rest of the 92 s turn, which the limit of 100 s below leaves room for.
  mRunner->pointerDown(grab(dragged));
  mRunner->pointerMove({0, 0});
  mRunner->pointerMove(pilePoint());
  // The turn runs out while the card is held.
  ASSERT_TRUE(mRunner->runUntil([&] { return game().playerTimedOut(); }, 100));
  // After a draw, a drop here would normally be the discard. Once the turn has run out it must
  // only bring the card home, or the hand would lose two cards.
  mRunner->pointerUp(pilePoint());
  EXPECT_NE(std::find(localHand().begin(), localHand().end(), dragged), localHand().end());
  mRunner->runFor(0.7);
  EXPECT_EQ(localHand().size(), 13u);
  EXPECT_EQ(game().openCardView().get(), discarded.get());
  EXPECT_NE(std::find(localHand().begin(), localHand().end(), dragged), localHand().end());
  // The rest of the hand can be dragged again: a card dragged onto slot 5 moves there.
  for (const CardRef& card : localHand()) EXPECT_TRUE(card->mIsDraggable);
  CardRef first = localHand()[0];
  mRunner->drag(grab(first), grab(localHand()[5]));
  mRunner->runFor(0.4);
  EXPECT_NE(localHand()[0].get(), first.get()) << "the reorder took place";
  EXPECT_EQ(localHand().size(), 13u);
}

TEST_F(HandTest, TheClosedDecksTopCardHeldWhenTheTurnRunsOutIsTheAutoPlaysDiscard) {
  startTable();
  runUntilFirstTurn();
  CardRef top = game().deckTopView();
  mRunner->pointerDown(top->object().position().xy());
  mRunner->pointerMove({0, 0});
  mRunner->pointerMove(handPoint());
  ASSERT_TRUE(mRunner->runUntil([&] { return game().playerTimedOut(); }, 100));
  mRunner->runFor(0.7);  // the auto play takes the held card and discards it
  // The release comes after the automatic play has taken and discarded the card, so this drop over
  // the hand must not take it a second time.
  mRunner->pointerUp(handPoint());
  mRunner->runFor(0.5);
  EXPECT_EQ(game().openCardView().get(), top.get());
  EXPECT_EQ(top->object().parent(), game().widgets().mDiscardArea.get()) << "the drop leaves it on the pile";
  EXPECT_EQ(localHand().size(), 13u);
  EXPECT_EQ(game().tableRound()->refusals(), 0);
  for (const CardRef& card : localHand()) EXPECT_TRUE(card->mIsDraggable);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeOutDuringADragTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterDrawing" : "BeforeDrawing"; });

TEST_F(HandTest, TapsSelectOneCardAtATimeWithTheShowButton) {
  startTable();
  runUntilFirstTurn();
  mRunner->tap(grab(localHand()[1]));
  EXPECT_FALSE(localHand()[1]->mSelected) << "no selection before the draw";
  drawFromDeck();
  CardRef first = localHand()[1];
  CardRef second = localHand()[6];
  mRunner->tap(grab(first));
  EXPECT_TRUE(first->mSelected);
  EXPECT_TRUE(first->faceChild("colorTint")->activeSelf());
  EXPECT_TRUE(game().widgets().mShowBtn->activeSelf());
  EXPECT_FALSE(game().widgets().mSortBtn->activeSelf());
  EXPECT_FALSE(second->mIsDraggable) << "a selection locks the hand";
  // The other card cannot be dragged now but still answers a tap, and the selection moves over to
  // it rather than growing. In show mode, by contrast, several cards are selected at once to form
  // a group.
  mRunner->tap(grab(second));
  EXPECT_FALSE(first->mSelected);
  EXPECT_TRUE(second->mSelected);
  ASSERT_EQ(game().handController().selection().size(), 1u);
  mRunner->tap(grab(second));
  EXPECT_FALSE(second->mSelected);
  EXPECT_TRUE(game().handController().selection().empty());
  EXPECT_FALSE(game().widgets().mShowBtn->activeSelf());
  EXPECT_TRUE(game().widgets().mSortBtn->activeSelf());
  EXPECT_TRUE(second->mIsDraggable);
}

TEST_F(HandTest, ShowWithoutASelectedCardOnlyHints) {
  startTable();
  runUntilFirstTurn();
  drawFromDeck();
  // Called directly, because without a selected card the Show button is not there to be tapped.
  game().handController().onShow();
  mRunner->stepFrames(2);
  EXPECT_EQ(hintText(), "You must select a card and hit show");
  EXPECT_FALSE(game().showMode());
  EXPECT_EQ(localHand().size(), 14u);
}

TEST_F(HandTest, AHintShownWhileAnotherFadesOutFadesInFullyAndStays) {
  startTable();
  runUntilFirstTurn();
  auto* fade = game().widgets().mHintToast->getComponent<platform::FadeGroup>();
  ASSERT_NE(fade, nullptr);
  game().showHint("first", 0.5);
  mRunner->runFor(1.0 + 0.5 + 0.5);  // fade-in, showing, half the fade-out
  ASSERT_LT(fade->alpha(), 0.9f);
  // The first hint, 0.5 s long between two fades of 1 s, would be hidden 2.5 s after it began,
  // which is 0.5 s from here. The second starts to fade out 1 + 3 = 4 s from here, so the check
  // 2.5 s on falls between the two.
  game().showHint("second", 3);
  // Past the moment the first hint would have been hidden, before the second one's own fade-out.
  mRunner->runFor(GameManager::HINT_FADE_SECONDS + 1.5);
  EXPECT_EQ(hintText(), "second");
  EXPECT_FLOAT_EQ(fade->alpha(), 1.0f) << "the old hint's fade-out no longer dims the new one";
  EXPECT_TRUE(game().widgets().mHintToast->activeSelf());
}

TEST_F(HandTest, SortLaysTheHandOutInTheAnalysersOrder) {
  startTable();
  runUntilFirstTurn();
  drawFromDeck();
  // The expected order is a sorted copy of the round's hand, taken after the draw so that it has
  // 14 cards, and sorted with the round's own cut joker.
  std::vector<rummy::Card> expected = game().roundModel()->hand(1);
  Rummy(game().roundModel()->cutJoker()).sort(expected);
  mRunner->tap(at(game().widgets().mSortBtn));
  EXPECT_FALSE(game().widgets().mSortBtn->activeSelf());
  mRunner->runFor(0.6);
  ASSERT_EQ(localHand().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(localHand()[i]->mCard, expected[i]) << "slot " << i;
    EXPECT_FLOAT_EQ(localHand()[i]->object().localPosition().x, slotX(static_cast<int>(i)));
    EXPECT_EQ(localHand()[i]->object().siblingIndex(), static_cast<int>(i));
    EXPECT_TRUE(localHand()[i]->mIsDraggable);
  }
  // The flag belongs to the class and not to a single card, so the sort has to leave it on for the
  // whole hand.
  EXPECT_TRUE(CardView::mSelectable);
}

TEST_F(HandTest, AGroupOfThreeGoesFirstInTapOrderWithOneMarker) {
  enterShowMode();
  EXPECT_TRUE(game().widgets().mGroupBtn->activeSelf());
  CardRef a = localHand()[7], b = localHand()[2], c = localHand()[11];
  CardRef d = localHand()[0], e = localHand()[1];
  // The cards from slots 7, 2 and 11 end up at slots 0, 1 and 2 in the order of selection; the
  // refs above are taken first because the slots change here.
  groupSlots({7, 2, 11});
  EXPECT_EQ(a->object().localPosition().x, slotX(0));
  EXPECT_EQ(b->object().localPosition().x, slotX(1));
  EXPECT_EQ(c->object().localPosition().x, slotX(2));
  int slot = 3;
  for (const CardRef& card : localHand()) {
    if (card == a || card == b || card == c) continue;
    EXPECT_EQ(card->object().localPosition().x, slotX(slot++)) << "the others follow in hand order";
    EXPECT_EQ(game().roundModel()->groupOf(1, card->mCard), -1);
  }
  EXPECT_EQ(markerWidths(), std::vector<float>{235});
  EXPECT_EQ(game().groupMarkers()[0]->localPosition().x, -10.0f);
  EXPECT_FALSE(game().widgets().mDeclareBtn->activeSelf());

  // Regrouping one card of that group with two others dissolves it whole.
  game().selectCard(a);
  game().selectCard(d);
  game().selectCard(e);
  game().handController().onGroup();
  // Without its first card the old group would be left with two, below the three that a group
  // needs, so b and c go back to no group (-1) and the one group left is a, d and e.
  EXPECT_EQ(game().roundModel()->groupOf(1, b->mCard), -1);
  EXPECT_EQ(game().roundModel()->groupOf(1, c->mCard), -1);
  EXPECT_EQ(stateOf(1).groups.size(), 1u);
}

TEST_F(HandTest, TooFewSelectedCardsAreNotGrouped) {
  enterShowMode();
  groupSlots({0, 1});
  mRunner->stepFrames(2);
  EXPECT_EQ(hintText(), "Select at least 3 cards to group");
  EXPECT_TRUE(stateOf(1).groups.empty());
}

struct MarkerCase {
  std::vector<std::vector<int>> groups;  // slots of the hand as it is before each grouping
  std::vector<float> widths;
  bool declare;
};

class MarkerTest : public HandTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, MarkerWidthsAndDeclareFollowTheGroups) {
  enterShowMode();
  for (const std::vector<int>& slots : GetParam().groups) {
    // Slots refer to the ungrouped cards in hand order, so each case reads as "the next cards".
    std::vector<CardRef> free;
    // Built anew for each group, since the cards just grouped are no longer free: in the first
    // case {0, 1, 2, 3} takes four cards and each {0, 1, 2} the next three, 13 in all.
    for (const CardRef& card : localHand())
      if (game().roundModel()->groupOf(1, card->mCard) < 0) free.push_back(card);
    for (int s : slots) game().selectCard(free[static_cast<std::size_t>(s)]);
    game().handController().onGroup();
  }
  EXPECT_EQ(markerWidths(), GetParam().widths);
  EXPECT_EQ(game().widgets().mDeclareBtn->activeSelf(), GetParam().declare);
}

// A marker is 75 wide per card plus 10: 235 for three cards, 310 for four. When the groups cover
// all 13 cards the last marker gets 55 more: 310 + 55 = 365, or 985 + 55 = 1040. Declare shows
// with 10 cards grouped but not with 9.
INSTANTIATE_TEST_SUITE_P(Table, MarkerTest,
                         ::testing::Values(
                             // Four groups over all 13 cards: the oldest (last) group closes the hand.
                             MarkerCase{
                                 {{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {235, 235, 235, 365}, true},
                             MarkerCase{{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {1040}, true},
                             MarkerCase{{{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}}, {235, 235, 310}, true},
                             MarkerCase{{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {235, 235, 235}, false}));

TEST_F(HandTest, GroupsRegroupedPastTwelveTimesStayMeldsLaidOutOnce) {
  enterShowMode();
  groupSlots({0, 1, 2});
  std::vector<CardRef> oldest = {localHand()[0], localHand()[1], localHand()[2]};
  groupSlots({3, 4, 5});
  // The newest group goes first.
  std::vector<CardRef> newer = {localHand()[0], localHand()[1], localHand()[2]};
  // Each pass dissolves the newer group and forms it again from the same cards. With the two
  // groupings before, that makes 16, yet only two groups may remain.
  for (int i = 0; i < 14; ++i) {
    for (CardRef& card : newer) game().selectCard(card);
    game().handController().onGroup();
  }
  ASSERT_EQ(stateOf(1).groups.size(), 2u) << "every group the user formed is a meld";
  EXPECT_EQ(game().groupMarkers().size(), 2u);
  // A set keeps equal positions once, so two cards on one slot would bring the count below 13.
  std::set<float> slots;
  for (const CardRef& card : localHand()) slots.insert(card->object().localPosition().x);
  EXPECT_EQ(slots.size(), 13u) << "no two cards share a slot";
  for (const CardRef& card : oldest) EXPECT_GT(game().roundModel()->groupOf(1, card->mCard), 0);
  EXPECT_EQ(oldest[0]->object().localPosition().x, slotX(3)) << "the older group follows the newest";
}

}  // namespace
}  // namespace rummy::table
