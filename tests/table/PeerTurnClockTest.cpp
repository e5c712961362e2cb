// The turn clock at a peer table, against a real rummy-server on a free loopback port: the joiner's round
// gives its user the turn when the master's discard arrives, a round trip before the master announces the
// turn; the ring is drawn from that round's deadline, the user who does not play is timed out at it to the
// last bit, and the master's round takes the automatic take and discard. Every wait on the network is
// bounded in real time.

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "TableFixture.h"
#include "online/OnlineSession.h"
#include "online/OnlineTableRecorder.h"
#include "platform-services/TempFolder.h"
#include "round/RoundLog.h"
#include "support/ServerProcess.h"
#include "table/TableRound.h"

namespace rummy::table {
namespace {

using namespace std::chrono_literals;

class PeerTurnClockTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    mServer = std::make_unique<rummy::testing::ServerProcess>(
        ROOM_SERVER_BINARY, std::vector<std::string>{"--data", (mData.path() / "data").string()},
        mData.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
    online::OnlineSession::mRoomsUrl = mServer->url("/rooms", "ws");
    TableRound::mLog = &mLog;
    mMaster = &mMasterEngine.createObject("GameManager").addComponent<online::OnlineSession>();
    mMaster->mTable = &mMasterTable;
    mMasterTable.session = mMaster;
    mMasterTable.mode = Constants::PRIVATE_TABLE;
    mMasterTable.total = 2;
    mMasterTable.onDiscard = [this](bool sent, int seat) {
      if (!sent) mDiscardsSeen.push_back(seat);
    };
  }
  void TearDown() override {
    TableRound::mLog = nullptr;
    TableTest::TearDown();
  }

  // Steps the table and the master by `dt` a frame, the master playing its own seat as its turns come,
  // with a moment of real time for the network in each, until `done` or `limit` of real time.
  bool pumpUntil(const std::function<bool()>& done, double dt = FRAME,
                 std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (mRunner) mRunner->runFor(dt);
      mMasterEngine.step(dt);
      mMasterTable.now = mMasterEngine.time().now();
      mMasterTable.playOwnTurn();
      std::this_thread::sleep_for(dt > FRAME ? 20ms : 1ms);
    }
    return true;
  }

  double commandTime(const std::string& name) const { return firstCommandTime(mLogText.str(), name); }

  platform::testing::TempFolder mData;
  std::unique_ptr<rummy::testing::ServerProcess> mServer;
  platform::Engine mMasterEngine;
  online::testing::OnlineTableRecorder mMasterTable;
  online::OnlineSession* mMaster = nullptr;
  std::vector<int> mDiscardsSeen;
  std::ostringstream mLogText;
  round::RoundLog mLog{mLogText};
};

TEST_F(PeerTurnClockTest, TheJoinersRingAndTimeOutFollowItsRoundsDeadline) {
  mMaster->initPhoton();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!mMaster->client().inRoom() && std::chrono::steady_clock::now() < end) {
    mMasterEngine.step(FRAME);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(mMaster->client().inRoom());
  mHanded.mGameMode = Constants::PRIVATE_TABLE;
  mHanded.mTotalPlayers = mHanded.mStartingLineup = 2;
  mHanded.mPrivateRoomCode = mMaster->mRoomCode;
  startTable();
  // The master moves first; the joiner's turn follows its discard.
  ASSERT_TRUE(pumpUntil([&] { return game().localPlayer() && local().mIsTurn; }));
  ASSERT_EQ(local().mID, 2);
  const round::Round& model = *game().roundModel();
  ASSERT_EQ(model.turnSeat(), 2);
  ASSERT_TRUE(model.turnDeadline());
  const double deadline = *model.turnDeadline();
  EXPECT_LE(deadline - now(), round::RoundSetup::TURN_TIME_OUT_SECONDS) << "given before it was announced";
  EXPECT_NEAR(local().mTimer->fillAt(now()), 1 - (deadline - now()) / 92.0, 1e-12);
  EXPECT_FLOAT_EQ(local().mTimer->ring()->fillAmount(), static_cast<float>(local().mTimer->fillAt(now())));

  // The user does not play: its round times the turn out at the deadline.
  ASSERT_TRUE(pumpUntil([&] { return now() >= deadline - 2; }, 1.0, 20s));
  EXPECT_FALSE(game().playerTimedOut());
  ASSERT_TRUE(pumpUntil([&] { return game().playerTimedOut(); }));
  EXPECT_EQ(commandTime("timeOut"), deadline);
  ASSERT_TRUE(pumpUntil([&] { return !mDiscardsSeen.empty(); })) << "the master has the automatic discard";
  EXPECT_EQ(mDiscardsSeen.front(), 2);
  EXPECT_EQ(mMasterTable.round->hand(2).size(), 13u);
  EXPECT_EQ(mMasterTable.refused, 0);
  EXPECT_EQ(game().tableRound()->refusals(), 0);
}

}  // namespace
}  // namespace rummy::table
