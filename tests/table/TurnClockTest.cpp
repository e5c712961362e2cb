// One clock for a turn: the ring draws the round's deadline and the turn runs out at it, to the last bit.

#include <nlohmann/json.hpp>
#include <sstream>

#include "TableFixture.h"
#include "round/RoundLog.h"
#include "table/TableRound.h"

namespace rummy::table {
namespace {

class TurnClockTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    TableRound::mLog = &mLog;
  }
  void TearDown() override {
    TableRound::mLog = nullptr;
    TableTest::TearDown();
  }

  double commandTime(const std::string& name) const { return firstCommandTime(mLogText.str(), name); }

  // The ring agrees with the round at `at`: its fill is the part of the round's turn used up, and the
  // drawn fill is at most one refresh behind.
  void expectRingMatchesRound(double at) {
    SCOPED_TRACE("at " + std::to_string(at) + " s of the turn");
    const round::Round& model = *game().roundModel();
    const double length = model.setup().turnSeconds;
    const double deadline = *model.turnDeadline();
    mRunner->runFor(deadline - length + at - now());
    EXPECT_TRUE(local().mTimer->running());
    for (double t : {now(), deadline - length, deadline - length / 3, deadline})
      EXPECT_NEAR(local().mTimer->fillAt(t), 1 - (deadline - t) / length, 1e-12);
    const double fill = local().mTimer->ring()->fillAmount();
    EXPECT_LE(fill, 1 - (deadline - now()) / length + 1e-6);
    EXPECT_GE(fill, 1 - (deadline - now() + length / Timer::FILL_STEPS) / length - 1e-6);
  }

  std::ostringstream mLogText;
  round::RoundLog mLog{mLogText};
};

TEST_F(TurnClockTest, TheRingDrawsTheRoundsDeadlineAndTheTurnRunsOutExactlyAtIt) {
  startTable();
  runUntilFirstTurn();
  const round::Round& model = *game().roundModel();
  ASSERT_TRUE(model.turnDeadline());
  const double deadline = *model.turnDeadline();
  EXPECT_EQ(model.setup().turnSeconds, round::RoundSetup::TURN_TIME_OUT_SECONDS);
  EXPECT_EQ(deadline, commandTime("beginTurns") + round::RoundSetup::TURN_TIME_OUT_SECONDS);
  for (double at : {0.0, 10.0, 45.5, 80.0, 91.95}) expectRingMatchesRound(at);
  ASSERT_TRUE(mRunner->runUntil([&] { return game().playerTimedOut(); }, 1));
  EXPECT_EQ(commandTime("timeOut"), deadline);
  EXPECT_FALSE(local().mTimer->running());
  EXPECT_EQ(game().tableRound()->refusals(), 0);
}

TEST_F(TurnClockTest, ATurnShownAgainKeepsItsRingAndItsDeadline) {
  startTable();
  runUntilFirstTurn();
  const double deadline = *game().roundModel()->turnDeadline();
  mRunner->runFor(30);
  // An announcement of the turn under way (as a peer table's master sends) draws the same ring on.
  game().setPlayerTurn(local().mID);
  EXPECT_NEAR(local().mTimer->ring()->fillAmount(), 1 - (deadline - now()) / 92.0, 1e-6);
  expectRingMatchesRound(60);
  ASSERT_TRUE(mRunner->runUntil([&] { return game().playerTimedOut(); }, 40));
  EXPECT_EQ(commandTime("timeOut"), deadline);
  EXPECT_EQ(game().tableRound()->refusals(), 0);
}

}  // namespace
}  // namespace rummy::table
