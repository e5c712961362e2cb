// Stored preferences read and written by the table, the back key, quitting, pausing offline, the absences
// that end an online table on return, and the room code a table is started with.

#include "TableFixture.h"
#include "online/OnlineSession.h"
#include "platform/core/SoundSource.h"
#include "profile/Dialogs.h"

namespace rummy::table {
namespace {

// Starts whole tables from prepared preferences or handed-over values, then reads the widgets, the
// store and the local seat after key presses, taps and absences. What the start reads has to be in
// place before startTable, and afterwards time moves through mRunner. Two parameterised suites
// hold the numeric edges: a stored balance around 80, and an absence around the time the turn has
// left. Offline, the round must go on exactly where it stood; in the online modes the return may
// end the table with one notice.
struct ChipsCase {
  const char* stored;  // null: no "chips" key
  std::int64_t chips;
  bool bonusHint;
};

class ChipsTest : public TableTest, public ::testing::WithParamInterface<ChipsCase> {};

TEST_P(ChipsTest, TheStoredBalanceIsToppedUpBelowEighty) {
  // A null case leaves the key absent instead of storing an empty text, so the start meets a store
  // that never held a balance.
  if (GetParam().stored) Preferences::store().setText("chips", GetParam().stored);
  startTable();
  EXPECT_EQ(local().mChips, GetParam().chips);
  mRunner->stepFrames(2);
  // Comparing the match with the flag tests both directions: a hint that appears without a bonus
  // fails as surely as a missing one.
  EXPECT_EQ(hintText() == "Congratulations, you got a bonus of 5000 chips", GetParam().bonusHint);
  // "none" is the fallback of the read, so the null case also proves that the start did not create
  // the key.
  EXPECT_EQ(Preferences::store().getText("chips", "none"), GetParam().stored ? GetParam().stored : "none")
      << "the bonus is not written when read";
}

// 79 is below the limit and becomes 79 + 5000 = 5079; 80 is the edge and stays. No key gives 5000
// without the hint, while unreadable text gives 5000 with it, as a balance of 0 would. The last
// number still fits in 64 signed bits, 127 below the largest, yet must end like the unreadable
// text.
INSTANTIATE_TEST_SUITE_P(Table, ChipsTest,
                         ::testing::Values(ChipsCase{nullptr, 5000, false}, ChipsCase{"79", 5079, true},
                                           ChipsCase{"80", 80, false}, ChipsCase{"lots", 5000, true},
                                           ChipsCase{"9223372036854775680", 5000, true}));

TEST_F(TableTest, TheSoundSwitchIsReadWrittenAndSilencesTheCards) {
  // Stored before the start, so the toggle's first look comes from the preference and not from a
  // tap.
  Preferences::store().setInt("sound", 0);
  startTable();
  auto* source = game().object().getComponent<platform::SoundSource>();
  EXPECT_FALSE(game().widgets().mSoundToggle->findChild("sound")->activeSelf());
  EXPECT_TRUE(game().widgets().mSoundToggle->findChild("mute")->activeSelf());
  runUntilFirstTurn();
  // The whole deal has moved cards by now, so -1 here means that none of those moves reached the
  // sound source.
  EXPECT_EQ(source->lastPlayed(), -1) << "no card sound while off";
  mRunner->tap(at(game().widgets().mSoundToggle));
  EXPECT_EQ(Preferences::store().getInt("sound", -1), 1);
  EXPECT_TRUE(game().widgets().mSoundToggle->findChild("sound")->activeSelf());
  // The same source must play again after the tap, which shows that the switch acts on the running
  // table and not just on the store.
  drawFromDeck();
  EXPECT_EQ(source->lastPlayed(), GameManager::CARD_DRAW_SOUND);
  mRunner->tap(at(game().widgets().mSoundToggle));
  EXPECT_EQ(Preferences::store().getInt("sound", -1), 0);
}

TEST_F(TableTest, TurnGamesAndFirstGameAreWrittenWithTheChips) {
  Preferences::store().setInt("turn", 3);
  Preferences::store().setText("chips", "1234");
  startTable();
  runUntilFirstTurn();
  EXPECT_EQ(game().storedTurn(), 3);
  game().createNewGame();
  EXPECT_EQ(Preferences::store().getInt("turn", -1), 3);
  // The fallbacks of 0 for "games" and "firstgame" differ from the expected -1 and 1, so a key
  // that was never written fails here.
  EXPECT_EQ(Preferences::store().getInt("games", 0), -1);
  EXPECT_EQ(Preferences::store().getInt("firstgame", 0), 1);
  EXPECT_EQ(Preferences::store().getText("chips", ""), "1234");
  // The store reached the disk: a fresh store of the same folder reads the same.
  platform::SettingsStore reread(mFolder);
  EXPECT_EQ(reread.getInt("games", 0), -1);
}

TEST_F(TableTest, TheBackKeyOpensAndClosesTheQuitDialogAndYesLeavesForTheTitle) {
  startTable();
  runUntilFirstTurn();
  mRunner->pressBack();
  EXPECT_TRUE(game().widgets().mQuitDialog->isShowing);
  EXPECT_TRUE(game().widgets().mDialogBG->activeSelf());
  mRunner->pressBack();
  EXPECT_FALSE(game().widgets().mQuitDialog->isShowing);
  EXPECT_FALSE(game().widgets().mDialogBG->activeSelf());
  // The third press opens the dialog again, which shows that closing it left the back key working.
  mRunner->pressBack();
  EXPECT_TRUE(game().widgets().mQuitDialog->isShowing);
  game().widgets().mQuitDialog->onYes();
  // Read before the scene changes: the answer itself writes the 0, not the title screen.
  EXPECT_EQ(Preferences::store().getInt("firstgame", -1), 0);
  mRunner->runFor(0.4);
  EXPECT_EQ(mEngine->scenes().activeSceneName(), "TitleScene");
  // The table is gone with its scene, so the checks after this read the store and the engine
  // instead.
  EXPECT_EQ(GameManager::mInstance, nullptr);
  // The title screen shows the balance the table saved.
  EXPECT_EQ(Preferences::store().getText("chips", ""), "5000");
  EXPECT_EQ(mEngine->find("Canvas/Balance/coinText")->getComponent<platform::Text>()->text, "$5000");
}

TEST_F(TableTest, TheBackKeyOverTheInformationDialogLeavesForTheTitle) {
  startTable();
  runUntilFirstTurn();
  // Shown directly, so the round itself is still running and only the open dialog can make the
  // back key leave.
  game().widgets().mInfoDialog->show("Wrong Show", "You declared a wrong show, you lose $80");
  // One press does both: it closes this dialog and leaves, where over a plain table it would open
  // the quit dialog.
  mRunner->pressBack();
  EXPECT_FALSE(game().widgets().mInfoDialog->isShowing);
  mRunner->runFor(0.4);
  EXPECT_EQ(mEngine->scenes().activeSceneName(), "TitleScene");
}

TEST_F(TableTest, ARoomCodeGivenAtStartServesTheFirstPrivateTableOnly) {
  online::OnlineSession::mRoomsUrl.clear();  // no room service: the table goes no further
  // The code goes in with the handed-over values, because the session is created during the start
  // and must already find it there.
  mHanded.mPrivateRoomCode = "12345";
  mHanded.mGameMode = Constants::PRIVATE_TABLE;
  mHanded.mTotalPlayers = mHanded.mStartingLineup = 2;
  startTable();
  ASSERT_NE(game().onlineSession(), nullptr);
  EXPECT_EQ(game().onlineSession()->mRoomCode, "12345");
  // The session keeps its own copy, checked above, while the table's value must be empty once it
  // has been used.
  EXPECT_FALSE(game().mValues.mPrivateRoomCode) << "a later private table would join the old code";
}

TEST_F(TableTest, APauseOfflineChangesNothing) {
  startTable();
  runUntilFirstTurn();
  mRunner->runFor(10);
  // Called directly, without the engine going to the background, so only the table's own reaction
  // to a pause is tested.
  game().handlePause(true);
  // The time allowed is what remains of the 30 second turn: after about 10 seconds on the ring,
  // about 20.
  EXPECT_NEAR(game().backgroundTimeOut(), 30.0 - local().mTimer->totalSecs(), 1e-6);
  const float fill = local().mTimer->ring()->fillAmount();
  game().handlePause(false);
  EXPECT_FALSE(game().widgets().mInfoDialog->isShowing);
  EXPECT_FALSE(game().widgets().mDialogBG->activeSelf());
  EXPECT_TRUE(local().mIsTurn);
  EXPECT_TRUE(local().mTimer->running());
  // Exact equality is right here, since no frame runs between the two readings.
  EXPECT_EQ(local().mTimer->ring()->fillAmount(), fill);
  EXPECT_EQ(localHand().size(), 13u);
  drawFromDeck();
  EXPECT_EQ(localHand().size(), 14u) << "play goes on";
}

}  // namespace
}  // namespace rummy::table

namespace rummy::table {
namespace {

// The window minimised: nothing of the round runs while away, however long (here longer than the whole
// turn ring), and back it continues where it was: the deal, then the turn with its ring.
TEST_F(TableTest, MinimisedTheRoundStandsStillAndContinuesOnReturn) {
  startTable();
  mRunner->runFor(1.0);
  // The first absence must fall within the deal; without this the count of dealt cards below would
  // prove nothing.
  ASSERT_TRUE(game().dealing());
  const std::size_t dealt = localHand().size();
  const double clock = now();
  mRunner->stayInBackground(120);
  // The table's clock must not move at all while away, hence equality and no tolerance.
  EXPECT_EQ(now(), clock);
  EXPECT_EQ(localHand().size(), dealt);
  runUntilFirstTurn();
  EXPECT_NEAR(now() - mStart, FIRST_TURN, 2 * FRAME) << "the deal lost no time to the absence";

  mRunner->runFor(10);
  const float fill = local().mTimer->ring()->fillAmount();
  // Leaving and returning are separate steps here, so that the table can be asked for its time-out
  // while it is away.
  mRunner->goToBackground();
  ASSERT_GT(local().mTimer->totalSecs(), 9.0);
  EXPECT_NEAR(game().backgroundTimeOut(), 30.0 - local().mTimer->totalSecs(), 1e-6)
      << "the table heard it go";
  // Thirty seconds more than a full turn: a ring that kept running would certainly have timed out.
  mRunner->runFor(round::RoundSetup::TURN_TIME_OUT_SECONDS + 30);
  mRunner->returnFromBackground();
  // The engine still measures the real absence, although the table's clock stood still.
  EXPECT_NEAR(mEngine->secondsAway(), round::RoundSetup::TURN_TIME_OUT_SECONDS + 30, 2 * FRAME);
  // One frame lets the table act on the return before it is read; the ring may move by that much,
  // hence the tolerance below.
  mRunner->stepFrames(1);
  EXPECT_TRUE(local().mIsTurn) << "no time-out while away";
  EXPECT_EQ(localHand().size(), 13u);
  EXPECT_NEAR(local().mTimer->ring()->fillAmount(), fill, 0.01f);
  EXPECT_FALSE(game().widgets().mInfoDialog->isShowing);
  drawFromDeck();
  EXPECT_EQ(localHand().size(), 14u) << "play goes on";
}

}  // namespace
}  // namespace rummy::table

namespace rummy::table {
namespace {

struct AbsenceCase {
  int mode;
  bool declared;     // the local user has declared (the round is finished for this device)
  double ringSecs;   // how long the local ring ran before the app went away
  double away;       // seconds away
  const char* told;  // what the return shows; null: nothing
};

class OnlineAbsenceTest : public TableTest, public ::testing::WithParamInterface<AbsenceCase> {};

// The table is played here; only its mode says online, which is what decides on return.
TEST_P(OnlineAbsenceTest, TheReturnEndsTheTableOnlyAfterTheAbsenceItsStateAllows) {
  const AbsenceCase& c = GetParam();
  std::vector<std::string> notices;
  // Declared after the vector, so the handle goes out of scope before the notices its callback
  // writes to.
  auto subscription = GameManager::mOnlineNotice.subscribe(
      [&](GameManager*, const std::string& text) { notices.push_back(text); });
  startTable();
  runUntilFirstTurn();
  game().mValues.mGameMode = c.mode;
  mRunner->runFor(c.ringSecs);
  // Set just before leaving, after the ring has run, so the 25 seconds pass in the same way in
  // each case.
  game().mGameFinished = c.declared;
  mRunner->stayInBackground(c.away);
  if (!c.told) {
    // front() is evaluated only when the expectation fails, and then there is a notice to print.
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_FALSE(game().widgets().mInfoDialog->isShowing);
    return;
  }
  // Comparing the whole vector also catches a notice sent twice.
  ASSERT_EQ(notices, std::vector<std::string>{c.told});
  EXPECT_TRUE(game().widgets().mInfoDialog->isShowing);
  EXPECT_EQ(game().widgets().mInfoDialog->mMessage->getComponent<platform::Text>()->text, c.told);
  EXPECT_TRUE(game().widgets().mDialogBG->activeSelf());
  const float fill = local().mTimer->ring()->fillAmount();
  mRunner->runFor(5);
  EXPECT_EQ(local().mTimer->ring()->fillAmount(), fill) << "the turn timers stopped";
}

// The cases sit on both sides of each limit. With 25 of 30 seconds used, 5 remain: 4.9 away is
// forgiven and 5.05 is not. After declaring, the ring no longer counts and the limit is 30
// seconds: 29.9 against 30.05. A declared private table and the fake multiplayer mode outlast even
// 100 seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, OnlineAbsenceTest,
    ::testing::Values(AbsenceCase{Constants::MULTIPLAYER, false, 25, 4.9, nullptr},
                      AbsenceCase{Constants::MULTIPLAYER, false, 25, 5.05, "You left table"},
                      AbsenceCase{Constants::MULTIPLAYER, true, 25, 29.9, nullptr},
                      AbsenceCase{Constants::MULTIPLAYER, true, 25, 30.05,
                                  "Connection lost. Game cannot be continued"},
                      AbsenceCase{Constants::PRIVATE_TABLE, false, 25, 5.05,
                                  "Your hand was dropped because you left table"},
                      AbsenceCase{Constants::PRIVATE_TABLE, true, 25, 100, nullptr},
                      AbsenceCase{Constants::FAKE_MULTIPLAYER, false, 25, 100, nullptr}));

}  // namespace
}  // namespace rummy::table
