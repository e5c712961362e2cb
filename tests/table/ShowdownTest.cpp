// Shows, declarations, the settlement, the result rows and the countdown to the next round.

#include "TableFixture.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "profile/Dialogs.h"
#include "profile/TitleSceneScript.h"
#include "rules/Chips.h"
#include "rules/PlayerRules.h"
#include "table/ResultScreen.h"

namespace rummy::table {
namespace {

// A valid declaration: three pure runs and a run of four; no nine in it (the nines are wild).
constexpr const char* VALID = "H1 H2 H3 S4 S5 S6 S7 C10 C11 C12 D5 D6 D7";
// Each string is one selection for the Group button, so the four together must use each of the
// hand's 13 cards once. The card shown with is the fourteenth and stays out.
const char* VALID_GROUPS[] = {"H1 H2 H3", "S4 S5 S6 S7", "C10 C11 C12", "D5 D6 D7"};
// One pure run and 90 points of junk: with exactly one sequence the loss is capped at 80.
constexpr const char* ONE_RUN = "H1 H2 H3 S8:1 S10:1 S12:1 C10:1 C12:1 C13:1 D5:1 D7:1 D11:1 H11:1";
const char* ONE_RUN_GROUPS[] = {"H1 H2 H3", "S8:1 S10:1 S12:1", "C10:1 C12:1 C13:1", "D5:1 D7:1 D11:1 H11:1"};
// A second valid declaration for a computer seat.
constexpr const char* VALID_2 = "C1 C2 C3 D10 D11 D12 D13 H5 H6 H7 S11 S12 S13";
// The junk hands are dealt together with the other hands, and stackDeck fails if a card is named
// twice. The ":1" keeps such a card apart from its plain twin: H4 is in JUNK_2 and H4:1 here.
constexpr const char* JUNK_3 = "H4:1 H8:1 S1:1 S3:1 C5:1 C7:1 D2:1 D4:1 H12:1 S6:1 C8:1 D8:1 H10:1";
constexpr const char* JUNK_4 = "S2:1 S5:1 S7:1 C4:1 C6:1 C11:1 D1:1 D3:1 D6:1 H5:1 H7:1 S4:1 C3:1";
// Takes plain cards that VALID and ONE_RUN leave free. It shares S12-free ground only with those
// two hands, so check for a clash before dealing it beside another one.
constexpr const char* JUNK_2 = "H4 H8 S1 S3 C5 C7 D2 D4 H12 S2 C8 D8 H10";

class ShowdownTest : public TableTest {
 protected:
  // Notes the virtual time at which results are declared. mResultsAt stays at -1 until then, so
  // tests wait for a value of 0 or more, and a round that never settles is seen by its staying
  // negative.
  void subscribe() {
    mResults = GameManager::mResultsDeclared.subscribe([this](GameManager*) { mResultsAt = now(); });
  }
  // A failed assertion in here returns from this helper only, and the test that called it runs on.
  void groupAndDeclare(const char* const* groups, int count) {
    for (int i = 0; i < count; ++i) groupCards(groups[i]);
    ASSERT_TRUE(game().mDeclareBtn->activeSelf());
    mRunner->tap(at(game().mDeclareBtn));
  }
  // The local user draws the top card and shows with it.
  void showTheDrawnCard() {
    // A drawn card goes to the end of the hand, which is how back() finds it. It must be selected
    // by a tap before the show button is hit, since the show takes the selected card. The 13 cards
    // left are the ones to group.
    drawFromDeck();
    CardRef drawn = localHand().back();
    mRunner->tap(grab(drawn));
    ASSERT_TRUE(drawn->mSelected);
    mRunner->tap(at(game().mShowBtn));
    ASSERT_TRUE(game().mShowMode);
    EXPECT_EQ(game().showCardView().get(), drawn.get());
    EXPECT_TRUE(drawn->object().findChild("cardBack")->activeSelf()) << "the show card lies face down";
  }
  // The balance is kept as text and read as 64 bits: the largest one, 1000000000000000, does not
  // fit an int.
  std::int64_t storedChips() { return std::stoll(Preferences::store().getText("chips", "0")); }
  // How long `toast` keeps showing `text` from now (at most `limit` seconds).
  double shownFor(platform::Object& toast, const std::string& text, double limit) {
    // Ends at the first of three events: the limit, the toast being hidden or its text changing.
    // The result is exact to a frame, and 0 if the text was not showing to begin with.
    const double from = now();
    while (now() - from < limit && toast.activeInHierarchy() && textOf(toast) == text) mRunner->stepFrames(1);
    return now() - from;
  }
  static std::string textOf(platform::Object& toast) { return toast.getComponent<platform::Toast>()->text; }

  platform::Subscription mResults;
  double mResultsAt = -1;
};

TEST_F(ShowdownTest, ARightFirstLocalShowWinsTheOthersLosingPoints) {
  startTable();
  subscribe();
  // S9 is the open card, D9 the cut joker, and H13 the top of the closed deck. The local user
  // therefore draws H13, which fits none of the groups, and shows with it.
  stackDeck({VALID, JUNK_2, JUNK_3, JUNK_4}, "S9", "D9", "H13");
  runUntilFirstTurn();
  // Read before the show, so that the difference at the end is the winnings alone.
  const std::int64_t chips = local().mChips;
  showTheDrawnCard();
  EXPECT_TRUE(game().mGroupBtn->activeSelf());
  groupAndDeclare(VALID_GROUPS, 4);
  const double declared = now();
  mRunner->stepFrames(1);
  EXPECT_EQ(hintText(), "Show Correct");
  EXPECT_EQ(game().roundModel()->winner(), 1);
  for (const SeatView& p : game().mPlayers)
    EXPECT_TRUE(stateOf(p.mID).declared) << "seat " << p.mID << " declares at once";
  ASSERT_TRUE(mRunner->runUntil([&] { return mResultsAt >= 0; }, 10));
  // Results are due 4 s after the declaration; three frames (0.05 s) allow for the steps between
  // the tap and the clock readings.
  EXPECT_NEAR(mResultsAt - declared, 1.0 + 3.0, 3 * FRAME);
  int sum = 0;
  for (int id = 2; id <= 4; ++id) {
    // The expected loss is worked out again from the seat's own melds, with the cut joker's rank
    // wild, so the test holds no fixed number for the junk hands.
    EXPECT_EQ(stateOf(id).roundPoints,
              PlayerRules::getLosingPoints(stateOf(id).melds, game().roundModel()->cutJoker()));
    sum += stateOf(id).roundPoints;
  }
  EXPECT_GT(sum, 0);
  EXPECT_EQ(game().roundModel()->winnings(), sum);
  EXPECT_EQ(local().mChips, chips + sum);
  EXPECT_EQ(storedChips(), chips + sum);
}

// Winnings added to the largest balance kept stay at it (they overflowed and stored a negative balance).
TEST_F(ShowdownTest, WinningsOnTheLargestBalanceSaturate) {
  // Must be stored before startTable, so that the table starts with this balance.
  Preferences::store().setText("chips", "1000000000000000");
  startTable();
  subscribe();
  stackDeck({VALID, JUNK_2, JUNK_3, JUNK_4}, "S9", "D9", "H13");
  runUntilFirstTurn();
  ASSERT_EQ(local().mChips, Chips::MAX_BALANCE);
  showTheDrawnCard();
  groupAndDeclare(VALID_GROUPS, 4);
  ASSERT_TRUE(mRunner->runUntil([&] { return mResultsAt >= 0; }, 10));
  // Without a real gain the balance would stay at the maximum anyway and the next checks would
  // prove nothing.
  EXPECT_GT(game().roundModel()->winnings(), 0);
  EXPECT_EQ(local().mChips, Chips::MAX_BALANCE);
  EXPECT_EQ(Preferences::store().getText("chips", ""), "1000000000000000");
}

// The groups come as a bare pointer, which has no length, hence groupCount. A loss of 0 marks the
// right declaration and also picks the test's name.
struct LateCase {
  const char* hand;
  const char* const* groups;
  int groupCount;
  const char* hint;
  int loss;
};

class LateDeclarationTest : public ShowdownTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateDeclarationTest, AfterAComputerSeatShowsRightTheLocalUserDeclares) {
  startTable();
  subscribe();
  // The local user draws H13 and S13:1 lies next for seat 2, whose hand is already valid. It is
  // the ":1" card because VALID_2 holds S13 itself.
  stackDeck({GetParam().hand, VALID_2, JUNK_3, JUNK_4}, "S9", "D9", "H13 S13:1");
  runUntilFirstTurn();
  const std::int64_t chips = local().mChips;
  drawFromDeck();
  // Dropping the drawn card on the pile ends the local turn with the 13 cards of the case still in
  // hand, and seat 2 plays next.
  mRunner->drag(grab(localHand().back()), pilePoint());
  ASSERT_TRUE(mRunner->runUntil([&] { return stateOf(2).declared; }, 30));
  EXPECT_EQ(game().roundModel()->winner(), 2);
  EXPECT_EQ(handOf(2).size(), 14u) << "a computer seat declares without discarding";
  mRunner->stepFrames(1);
  EXPECT_EQ(hintText(), "Group your cards and hit declare");
  EXPECT_TRUE(game().mShowMode);
  EXPECT_TRUE(game().mGroupBtn->activeSelf());
  EXPECT_FALSE(stateOf(3).declared) << "the others wait for the local declaration";

  groupAndDeclare(GetParam().groups, GetParam().groupCount);
  mRunner->stepFrames(1);
  EXPECT_EQ(hintText(), GetParam().hint);
  const double declaredAt = now();
  EXPECT_EQ(stateOf(1).roundPoints, GetParam().loss);
  // The loss is taken at the declaration, before the results; the same sum is checked again after
  // them to catch a second charge.
  EXPECT_EQ(local().mChips, chips - GetParam().loss);
  ASSERT_TRUE(mRunner->runUntil([&] { return mResultsAt >= 0; }, 10));
  EXPECT_EQ(stateOf(2).roundPoints, 0);
  EXPECT_EQ(local().mChips, chips - GetParam().loss) << "only the winner's device gains";
  if (GetParam().loss > 0) {
    EXPECT_EQ(storedChips(), chips - GetParam().loss) << "a loss is stored at once";
  }
  // The hint runs its whole time, 1 s fading in, 7 s and 1 s fading out, though the earlier hint "Group
  // your cards and hit declare" fades out meanwhile; the next round (5 s after the results) clears it.
  shownFor(*game().mHintToast, GetParam().hint, 12);
  // The 12 s limit lies beyond the expected 9 s, so a hint that stays too long fails here instead
  // of being cut off at the right time.
  EXPECT_NEAR(now() - declaredAt, 1 + 7 + 1, 3 * FRAME);
  // shownFor also stops when the text is replaced; an alpha of 0 shows that the hint had faded out
  // by then.
  EXPECT_EQ(game().mHintToast->getComponent<platform::FadeGroup>()->alpha(), 0.0f);
}

// The wrong hand counts 90 points and is charged 80, the cap. The last argument gives the cases
// readable names, as a test name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LateDeclarationTest,
                         ::testing::Values(LateCase{VALID, VALID_GROUPS, 4, "Game draw, you lose nothing", 0},
                                           LateCase{ONE_RUN, ONE_RUN_GROUPS, 4,
                                                    "Oops, Wrong Show. You lose $80", 80}),
                         [](const auto& info) { return info.param.loss == 0 ? "Right" : "Wrong"; });

TEST_F(ShowdownTest, AWrongFirstLocalShowCostsEightyAndStopsTheRound) {
  startTable();
  subscribe();
  // Declared before the subscription whose callback writes to it, so it is destroyed after it.
  bool stopped = false;
  auto subscription = GameManager::mRoundStopped.subscribe([&](GameManager*) { stopped = true; });
  stackDeck({ONE_RUN, JUNK_2, JUNK_3, JUNK_4}, "S9", "D9", "H13");
  runUntilFirstTurn();
  const std::int64_t chips = local().mChips;
  showTheDrawnCard();
  groupAndDeclare(ONE_RUN_GROUPS, 4);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(local().mChips, chips - 80);
  EXPECT_EQ(storedChips(), chips - 80);
  ASSERT_TRUE(game().mInfoDialog->isShowing);
  EXPECT_EQ(game().mInfoDialog->mTitle->getComponent<platform::Text>()->text, "WRONG SHOW");
  EXPECT_EQ(game().mInfoDialog->mMessage->getComponent<platform::Text>()->text,
            "You declared a wrong show, you lose $80");
  // Far longer than the 4 s a right show needs for its results, so results or a turn that were
  // merely late would appear in this time.
  mRunner->runFor(20);
  EXPECT_LT(mResultsAt, 0);
  for (int id = 2; id <= 4; ++id) {
    EXPECT_FALSE(seat(id).mIsTurn) << "no turn is given after the wrong show";
    EXPECT_FALSE(stateOf(id).declared) << "seat " << id;
    // Still 13 cards, so no computer seat has drawn.
    EXPECT_EQ(handOf(id).size(), 13u);
  }
}

TEST_F(ShowdownTest, ResultRowsListTheSeatsLastFirstAndTheCountdownStartsTheNextRound) {
  startTable();
  subscribe();
  stackDeck({VALID, JUNK_2, JUNK_3, JUNK_4}, "S9", "D9", "H13");
  runUntilFirstTurn();
  // Sixteen letters, set before the rows are filled: the row keeps 14 and adds three dots.
  seat(4).mName = "Abcdefghijklmnop";
  showTheDrawnCard();
  groupAndDeclare(VALID_GROUPS, 4);
  ASSERT_TRUE(mRunner->runUntil([&] { return mResultsAt >= 0; }, 10));
  ResultScreen& screen = *game().mResultScreen;
  ASSERT_TRUE(screen.isShowing);
  ASSERT_EQ(screen.mPlayerRows.size(), 4u);
  auto text = [](platform::Object& row, const char* path) {
    return row.find(path)->getComponent<platform::Text>()->text;
  };
  EXPECT_EQ(text(*screen.mPlayerRows[0], "localPlayer/namebg/name"), "Abcdefghijklmn...");
  // The "points" text holds the seat number, as its caption "SEAT" tells; the loss stands in
  // "chipsInfo/chips".
  EXPECT_EQ(text(*screen.mPlayerRows[0], "points"), "4");
  EXPECT_EQ(text(*screen.mPlayerRows[0], "chipsInfo/chips"), "-$" + std::to_string(stateOf(4).roundPoints));
  EXPECT_EQ(text(*screen.mPlayerRows[1], "localPlayer/namebg/name"), "Player #3");
  platform::Object& winner = *screen.mPlayerRows[3];
  EXPECT_EQ(text(winner, "localPlayer/namebg/name"), "You");
  EXPECT_EQ(text(winner, "chipsInfo/chips"), "+$" + std::to_string(game().roundModel()->winnings()));
  EXPECT_EQ(winner.find("chipsInfo/chips")->getComponent<platform::Text>()->color,
            platform::Color::rgba8(79, 14, 14, 255));
  EXPECT_TRUE(winner.findChild("winnerBg")->activeSelf());
  EXPECT_FALSE(screen.mPlayerRows[0]->findChild("winnerBg")->activeSelf());
  // Every row lies below the header band, and the QUIT button clear of the panel.
  platform::Object& panel = *screen.mResultScreen;
  // Positions are centres and y grows upwards, so half the height is added for the top edge and
  // taken away for the bottom one.
  const float panelTop = panel.position().y + panel.size().y / 2;
  // The first and last rows stand for those between them.
  for (platform::Object* row : {screen.mPlayerRows[0].get(), screen.mPlayerRows[3].get()}) {
    EXPECT_LT(row->position().y + row->size().y / 2, panelTop - 0.2f * panel.size().y);
    EXPECT_GT(row->position().y - row->size().y / 2, game().mCountdownHint->position().y + 43);
  }
  platform::Object& quit = *mEngine->find("GameScene4P/mMainPanel/quitButton");
  EXPECT_LT(quit.position().x + quit.size().x / 2, panel.position().x - panel.size().x / 2);
  EXPECT_EQ(text(winner, "seatCaption"), "SEAT");
  // The winner's declared cards: 13 small cards, 40 apart, 72 more between melds.
  platform::Object* cards = winner.findChild("cardsTarget");
  ASSERT_EQ(cards->childCount(), 13u);
  EXPECT_FLOAT_EQ(cards->child(0)->localPosition().x, 40.0f);
  EXPECT_FLOAT_EQ(cards->child(0)->localScale().x, 0.6f);

  // Each number of the countdown shows its whole second, on the result screen's bottom bar, though the
  // hint "Show Correct" fades out meanwhile.
  platform::Object& countdown = *game().mCountdownHint;
  EXPECT_LT(countdown.position().y, winner.findChild("rowBg")->position().y - 85) << "below every row";
  EXPECT_EQ(countdown.getComponent<platform::FadeGroup>()->alpha(), 1.0f);
  // Must follow the results without a wait, or part of the first second is lost. The call for 4
  // starts in the frame where 5 went, so each number is timed in full.
  EXPECT_NEAR(shownFor(countdown, "New Game begins in :  5", 2), 1.0, 2 * FRAME);
  EXPECT_NEAR(shownFor(countdown, "New Game begins in :  4", 2), 1.0, 2 * FRAME);
  ASSERT_TRUE(mRunner->runUntil([&] { return !screen.isShowing; }, 6));
  EXPECT_NEAR(now() - mResultsAt, 5.0, 3 * FRAME);
  // Both reads fall back to 0, so neither check can pass unless the finished round has stored its
  // value.
  EXPECT_EQ(Preferences::store().getInt("games", 0), -1);
  EXPECT_EQ(Preferences::store().getInt("firstgame", 0), 1);
  ASSERT_TRUE(
      mRunner->runUntil([&] { return game().mGameBegun && !game().mDealing && local().mIsTurn; }, 10));
  for (const SeatView& p : game().mPlayers) EXPECT_EQ(handOf(p.mID).size(), 13u);
  EXPECT_FALSE(game().mShowMode);
}

TEST_F(ShowdownTest, NextGameDuringTheCountdownStartsOneRound) {
  startTable();
  subscribe();
  stackDeck({VALID, JUNK_2, JUNK_3, JUNK_4}, "S9", "D9", "H13");
  runUntilFirstTurn();
  showTheDrawnCard();
  groupAndDeclare(VALID_GROUPS, 4);
  ASSERT_TRUE(mRunner->runUntil([&] { return mResultsAt >= 0; }, 10));
  // Two of the five seconds are gone, so the old countdown would run out 3 s after the tap, while
  // the new round is being dealt.
  mRunner->runFor(2.0);
  mRunner->tap(at(game().mResultScreen->mResultScreen->findChild("nextGame")));
  EXPECT_FALSE(game().mResultScreen->isShowing);
  ASSERT_TRUE(
      mRunner->runUntil([&] { return game().mGameBegun && !game().mDealing && local().mIsTurn; }, 10));
  std::vector<CardRef> hand = localHand();
  // Gives a second deal time to show itself; the turn and the hand must both be as they were.
  mRunner->runFor(5.0);
  EXPECT_FALSE(game().mDealing) << "the old countdown must not deal again";
  EXPECT_TRUE(local().mIsTurn);
  EXPECT_EQ(localHand(), hand);
}

}  // namespace
}  // namespace rummy::table
