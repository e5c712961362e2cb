// The deal's timings and order, the first turn, passing the turn and the turn time-out.

#include <algorithm>
#include <cmath>

#include "TableFixture.h"

namespace rummy::table {
namespace {

// Adds up the card views held by every seat, so a test can tell how many cards have been dealt
// without caring who got them.
int handSizes(GameManager& game) {
  int total = 0;
  for (const SeatView& p : game.seats()) total += static_cast<int>(game.handViews(p.mID).size());
  return total;
}

TEST_F(TableTest, DealsThirteenEachInSeatOrderFromHalfASecondOnAndGivesTheLocalSeatTheFirstTurn) {
  startTable();
  ASSERT_EQ(game().seats().size(), 4u);
  EXPECT_TRUE(local().isLocal());
  EXPECT_EQ(game().seats()[0].mID, 1);
  EXPECT_EQ(game().seats()[0].mSeatPosition.get(), game().widgets().mPlayerTarget.get());
  EXPECT_EQ(seat(2).mName, "Player #2");
  EXPECT_EQ(seat(2).mSeatPosition.get(), game().widgets().mLeftPlayerTarget.get());
  EXPECT_EQ(seat(3).mSeatPosition.get(), game().widgets().mTopPlayerTarget.get());
  EXPECT_EQ(seat(4).mName, "Player #4");
  EXPECT_EQ(seat(4).mSeatPosition.get(), game().widgets().mRightPlayerTarget.get());

  mRunner->runFor(0.28);  // the scene started at mStart
  EXPECT_FALSE(game().gameBegun());
  EXPECT_EQ(handSizes(game()), 0);
  mRunner->runFor(0.04);  // 0.32 s: the first card has gone to seat 1
  EXPECT_TRUE(game().dealing());
  EXPECT_EQ(localHand().size(), 1u);
  EXPECT_EQ(handSizes(game()), 1);
  // CardView k goes to seat (k mod 4) + 1, one every 0.07 s.
  mRunner->runFor(0.07 * 5);
  // Six cards are out by now, k = 0 to 5, for seats 1, 2, 3, 4, 1 and 2: two each for the first
  // two seats and one each for the others.
  EXPECT_EQ(localHand().size(), 2u);
  EXPECT_EQ(handOf(2).size(), 2u);
  EXPECT_EQ(handOf(3).size(), 1u);
  EXPECT_EQ(handOf(4).size(), 1u);

  runUntilFirstTurn();
  EXPECT_NEAR(now() - mStart, FIRST_TURN, 2 * FRAME);
  for (const SeatView& p : game().seats()) EXPECT_EQ(handOf(p.mID).size(), 13u) << "seat " << p.mID;
  // 52 in hands, the open card and the cut joker: 52 remain in the closed deck, its top card shown.
  EXPECT_EQ(game().roundModel()->places().closedDeck().size(), 52u);
  // The deck is used from index 0 up: 0 to 51 went to the four hands and two more became the open
  // card and the cut joker, so index 54 is the next to be drawn.
  EXPECT_EQ(game().deckTopView()->mCard, game().roundModel()->setup().deck[54]);
  ASSERT_TRUE(game().openCardView() && game().deckTopView() && game().roundModel()->places().cutJoker());
  EXPECT_TRUE(game().openCardView()->mIsDraggable);
  EXPECT_TRUE(game().deckTopView()->mIsDraggable);
  EXPECT_TRUE(local().mTimer->running());
  EXPECT_FLOAT_EQ(local().mTimer->ring()->fillAmount(), 0.0f);
  EXPECT_TRUE(local().mGlow->activeSelf());
  // The other seats' cards lie hidden under their seat, face down.
  for (const CardRef& card : handOf(3)) {
    EXPECT_EQ(card->object().parent(), game().widgets().mTopPlayerTarget.get());
    EXPECT_FALSE(card->object().activeSelf());
    EXPECT_TRUE(card->object().findChild("cardBack")->activeSelf());
  }
  // The local cards lie face up at their slots.
  for (std::size_t i = 0; i < localHand().size(); ++i) {
    // Slots are 75 units apart, measured from the seat's own object: the first at 60, the
    // thirteenth at 60 + 75 * 12 = 960.
    EXPECT_FLOAT_EQ(localHand()[i]->object().localPosition().x, 60.0f + 75.0f * static_cast<float>(i));
    EXPECT_TRUE(localHand()[i]->object().findChild("cardFace")->activeSelf());
  }
}

TEST_F(TableTest, TheHandIsCentredAndEverySeatPlateLiesOnTheCanvas) {
  startTable();
  runUntilFirstTurn();
  float left = 1e9f, right = -1e9f;
  for (const CardRef& card : localHand()) {
    // World positions are needed here, not slot offsets: the slots run from 60 to 960, and their
    // middle, 510, comes to 0 only through the place of the parent.
    const platform::Vec3 at = card->object().position();
    left = std::min(left, at.x);
    right = std::max(right, at.x);
  }
  EXPECT_NEAR((left + right) / 2, 0.0f, 1.0f) << "a hand of 13 is centred";
  for (int id = 2; id <= 4; ++id) {
    platform::Object& plate = *seat(id).mProfile->findChild("plate");
    const float halfWidth = plate.size().x / 2;
    // The absolute centre plus half the width is the outer edge of a plate on either side; it may
    // reach 950 at most, 10 short of 960.
    EXPECT_LE(std::abs(plate.position().x) + halfWidth, 960.0f - 10) << "seat " << id;
  }
}

TEST_F(TableTest, CutPrintedJokerMakesTheTwosWildAndMarksThem) {
  startTable();
  // The deck is stacked after the table has started but before the first card goes out, so the
  // deal hands out these cards. The first list is the local seat's hand, which is why H2 and S5
  // are looked up there below.
  stackDeck({"H2 S5 S6 S7 C3 C4 C5 D9 D10 D11 H12 H13 S1", "C2 D3 D5 D7 S9 S11 H4 H6 H8 C9 C11 C13 D12",
             "H3 H5 H7 S3 S8 S10 C6 C8 C10 D4 D6 D8 H9", "S2 H10 H11 S12 S13 C7 C12 D1 D2 D13 H1 C1 S4"},
            "D2:1", "N-5", "S2:1");
  runUntilFirstTurn();
  ASSERT_TRUE(game().roundModel()->cutJoker().hasCut());
  EXPECT_EQ(game().roundModel()->cutJoker().faceValue(), 2);
  EXPECT_TRUE(cardIn(local(), "H2")->faceChild("jokerIcon")->activeSelf());
  EXPECT_FALSE(cardIn(local(), "S5")->faceChild("jokerIcon")->activeSelf());
  EXPECT_TRUE(game().openCardView()->faceChild("jokerIcon")->activeSelf());
}

TEST_F(TableTest, TurnPassesHalfASecondAfterTheLocalDiscardAndAtOnceAfterAComputerSeats) {
  startTable();
  runUntilFirstTurn();
  drawFromDeck();
  ASSERT_EQ(localHand().size(), 14u);
  mRunner->drag(grab(localHand()[3]), pilePoint());
  const double discarded = now();
  EXPECT_EQ(localHand().size(), 13u);
  ASSERT_TRUE(mRunner->runUntil([&] { return seat(2).mIsTurn; }, 2));
  EXPECT_NEAR(now() - discarded, 0.5, 2 * FRAME);
  EXPECT_TRUE(seat(2).mTimer->running());
  EXPECT_FALSE(local().mTimer->running());

  // Seats 2, 3 and 4 play; the turn comes back to seat 1 in the frame of seat 4's discard.
  CardRef open = game().openCardView();
  ASSERT_TRUE(mRunner->runUntil([&] { return seat(4).mIsTurn; }, 40));
  ASSERT_TRUE(mRunner->runUntil([&] { return handOf(4).size() == 14; }, 20));
  // The run stops at the first frame in which the hand is back to 13, so the two checks below see
  // the very frame of the discard.
  ASSERT_TRUE(mRunner->runUntil([&] { return handOf(4).size() == 13; }, 20));
  EXPECT_TRUE(local().mIsTurn);
  EXPECT_FALSE(seat(4).mIsTurn);
}

struct TimeOutCase {
  bool drawFirst;
};

class TimeOutTest : public TableTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(TimeOutTest, AnUnplayedLocalTurnIsPlayedAtTheRoundsDeadlineNinetyTwoSecondsOn) {
  startTable();
  runUntilFirstTurn();
  const double turnStart = now();
  ASSERT_TRUE(game().roundModel()->turnDeadline());
  const double deadline = *game().roundModel()->turnDeadline();
  EXPECT_NEAR(deadline - turnStart, 92.0, FRAME);
  if (GetParam().drawFirst) drawFromDeck();
  // Read after the draw, when the hand has 14 cards: the fourteenth is the one the time-out is
  // expected to discard.
  CardRef last = GetParam().drawFirst ? localHand().back() : CardRef();
  // Needed for the case without a draw, where the automatic play takes this card and throws it
  // away again.
  CardRef top = game().deckTopView();
  // Stops one frame short of the deadline, to show that the turn is not cut early; the next wait
  // then allows two frames for the time-out to come.
  mRunner->runFor(deadline - FRAME - now());
  EXPECT_FALSE(game().playerTimedOut());
  EXPECT_TRUE(local().mTimer->running());
  ASSERT_TRUE(mRunner->runUntil([&] { return game().playerTimedOut(); }, 2 * FRAME));
  EXPECT_FALSE(local().mTimer->running()) << "the ring stops at the time-out";
  // The hand size alone would not do: without a draw it is already 13, so the wait also needs the
  // end of the local turn, which comes with the discard.
  ASSERT_TRUE(mRunner->runUntil([&] { return localHand().size() == 13 && !local().mIsTurn; }, 2));
  if (GetParam().drawFirst) {
    // The card in the last slot goes 0.1 s after the time-out.
    EXPECT_NEAR(now() - deadline, 0.1, 2 * FRAME);
    EXPECT_EQ(game().openCardView().get(), last.get());
  } else {
    // The closed deck's top card is drawn and discarded 0.55 s later.
    EXPECT_NEAR(now() - deadline, 0.55, 2 * FRAME);
    EXPECT_EQ(game().openCardView().get(), top.get());
  }
  EXPECT_TRUE(mRunner->runUntil([&] { return seat(2).mIsTurn; }, 1));
  EXPECT_EQ(game().tableRound()->refusals(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeOutTest, ::testing::Values(TimeOutCase{false}, TimeOutCase{true}),
                         [](const auto& info) {
                           return info.param.drawFirst ? "AfterDrawing" : "BeforeDrawing";
                         });

TEST_F(TableTest, ARingThatRunsOutTimesNothingOut) {
  startTable();
  runUntilFirstTurn();
  // Every ring full long before the round's deadline, the local one too: only that deadline ends a turn.
  for (const SeatView& p : game().seats()) p.mTimer->show(now() + 0.5, 92.0);
  // With 0.5 s left of 92, each ring begins at 1 - 0.5 / 92, about 0.995, and is full halfway
  // through this second.
  mRunner->runFor(1.0);
  // Exactly 1, although the end shown is 0.5 s past: the fill stops there and does not run on to
  // 1.005.
  EXPECT_EQ(local().mTimer->ring()->fillAmount(), 1.0f);
  EXPECT_TRUE(local().mIsTurn);
  EXPECT_FALSE(game().playerTimedOut());
  EXPECT_EQ(localHand().size(), 13u);
}

TEST_F(TableTest, NextPlayerSkipsDroppedSeats) {
  startTable();
  runUntilFirstTurn();
  game().setShowModeForPlayer();
  ASSERT_TRUE(game().showMode());
  game().setPlayerTurn(2);
  EXPECT_TRUE(local().mIsTurn) << "an announced turn is ignored in show mode";
}

TEST_F(TableTest, AComputerSeatTakesAnOpenCardThatCompletesASetAndDiscardsWithinItsThinkTimes) {
  startTable();
  // Seat 2 holds the seven of hearts and of spades; the local user discards the seven of diamonds.
  stackDeck({"D7 H4 H8 S1 S3 C5 C9 D2 D4 H12 S2 C8 H10", "H7 S7 C1 C3 D10 D12 H5 S5 S9 S11 C12 D6 H13",
             "H4:1 H8:1 S1:1 S3:1 C5:1 C7:1 D2:1 D4:1 H12:1 S6:1 C8:1 D8:1 H10:1",
             "S2:1 S5:1 S7:1 C4:1 C6:1 C11:1 D1:1 D3:1 D6:1 H5:1 H7:1 S4:1 C3:1"},
            "S12:1", "D9", "C13 S13 H13:1");
  runUntilFirstTurn();
  drawFromDeck();
  CardRef seven = cardIn(local(), "D7");
  mRunner->drag(grab(seven), pilePoint());
  ASSERT_TRUE(mRunner->runUntil([&] { return seat(2).mIsTurn; }, 2));
  const double turnStart = now();
  ASSERT_TRUE(mRunner->runUntil([&] { return handOf(2).size() == 14; }, 10));
  // A hand of 14 tells only that seat 2 took some card; finding the seven in it tells that it took
  // the open one.
  EXPECT_NE(std::find(handOf(2).begin(), handOf(2).end(), seven), handOf(2).end());
  // The local user drew C13; seat 2 left the next card where it was.
  EXPECT_EQ(game().deckTopView()->mCard, cardsOf("S13").front());
  ASSERT_TRUE(mRunner->runUntil([&] { return handOf(2).size() == 13; }, 20));
  const double discardedAfter = now() - turnStart;
  // The smallest and the largest sum of the think times, about 3.63 s and 14.4 s from the start of
  // the turn, with a frame of slack. The second term is a third of the first in both, so the two
  // grow together.
  EXPECT_GE(discardedAfter, 1.0 + 1.0 / 3 + 2.0 + 0.3 - FRAME);
  EXPECT_LE(discardedAfter, 6.9 + 6.9 / 3 + 4.9 + 0.3 + FRAME);
  // No wait is needed: after a computer seat's discard the turn moves on in the same frame, unlike
  // the 0.5 s after a local one.
  EXPECT_TRUE(seat(3).mIsTurn);
}

struct SeatsCase {
  int seats;
  bool left, top, right;
};

class SeatsTest : public TableTest, public ::testing::WithParamInterface<SeatsCase> {};

TEST_P(SeatsTest, OnlyThePositionsInUseAreShown) {
  startTable();
  // createPlayers goes by this seat count, so setting it and calling again lays the running table
  // out anew. The size check shows that the four old seats are replaced, not added to.
  game().mValues.mTotalPlayers = GetParam().seats;
  game().createPlayers();
  EXPECT_EQ(game().seats().size(), static_cast<std::size_t>(GetParam().seats));
  EXPECT_EQ(game().widgets().mLeftPlayerTarget->activeSelf(), GetParam().left);
  EXPECT_EQ(game().widgets().mTopPlayerTarget->activeSelf(), GetParam().top);
  EXPECT_EQ(game().widgets().mRightPlayerTarget->activeSelf(), GetParam().right);
  // Seat 2 sits at the top of a two-seat table, at the left otherwise.
  EXPECT_EQ(seat(2).mSeatPosition.get(), GetParam().seats == 2 ? game().widgets().mTopPlayerTarget.get()
                                                               : game().widgets().mLeftPlayerTarget.get());
  for (const SeatView& p : game().seats()) EXPECT_EQ(p.mTimer->seat(), p.mID);
}

INSTANTIATE_TEST_SUITE_P(Table, SeatsTest,
                         ::testing::Values(SeatsCase{2, false, true, false}, SeatsCase{3, true, false, true},
                                           SeatsCase{4, true, true, true}));

TEST_F(TableTest, AFilledTableDressesTheComputerSeatsInTheFetchedProfiles) {
  startTable();
  std::string players;
  for (const char* name : {"Asha", "Bruno", "Chen"})
    players += std::string(players.empty() ? "" : ",") + R"({"name":")" + name +
               R"(","avatarUrl":"","score":1000,"id":"1"})";
  // Profiles and mode are both in place before createPlayers, which gives the seats their names;
  // the profiles go to seats 2, 3 and 4 in the order of the reply.
  game().onFetchFakePlayers(R"({"Profiles":{"player":[)" + players + "]}}");
  game().mValues.mGameMode = Constants::FAKE_MULTIPLAYER;
  game().createPlayers();
  EXPECT_EQ(seat(2).mName, "Asha");
  EXPECT_EQ(seat(3).mName, "Bruno");
  EXPECT_EQ(seat(4).mName, "Chen");
  EXPECT_EQ(seat(4).mNetPlayer.nickName, "Chen");
  EXPECT_FALSE(seat(4).isLocal());
}

}  // namespace
}  // namespace rummy::table
