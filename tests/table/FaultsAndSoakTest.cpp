// The mended faults (a computer seat that must discard) and a soak of seeded headless rounds checked
// against the table's invariants.

#include <sstream>

#include "TableFixture.h"
#include "autoplay/HeadlessPlay.h"
#include "autoplay/TableInvariants.h"
#include "round/RoundLog.h"
#include "round/RoundReplay.h"

namespace rummy::table {
namespace {

TEST_F(TableTest, AComputerSeatWhoseCardsAreAllInGroupsStillDiscards) {
  startTable();
  // Seat 2 holds sets only: every card in a group of three or more, and no valid declaration.
  stackDeck({"H4 H8 S1 S3 C5 C7 D2 D4 H12 S2 C8 D8 H10", "C6 D6 H6 C7:1 D7 H7 C11 D11 H11 C12 D12 H12:1 S12",
             "H4:1 H8:1 S1:1 S3:1 C5:1 C9:1 D2:1 D4:1 H5:1 S6:1 C8:1 D8:1 H10:1",
             "S2:1 S5:1 S7:1 C4:1 C6:1 C11:1 D1:1 D3:1 D6:1 H5 H3:1 S4:1 C3:1"},
            "S12:1", "D9", "C13 S13 H13");
  runUntilFirstTurn();
  drawFromDeck();
  mRunner->drag(grab(localHand().back()), pilePoint());
  ASSERT_TRUE(mRunner->runUntil([&] { return handOf(2).size() == 14; }, 10));
  ASSERT_TRUE(mRunner->runUntil([&] { return seat(3).mIsTurn; }, 20)) << "the turn passed on";
  EXPECT_EQ(handOf(2).size(), 13u);
  EXPECT_FALSE(stateOf(2).declared);
}

struct SoakCase {
  std::uint64_t seed;
  int rounds;
  bool localShows;
};

class SoakTest : public ::testing::TestWithParam<SoakCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rummy-soak-XXXXXX";
    mFolder = mkdtemp(pattern);
    Preferences::open(mFolder);
  }
  void TearDown() override {
    Preferences::close();
    std::filesystem::remove_all(mFolder);
  }
  std::filesystem::path mFolder;
};

TEST_P(SoakTest, SeededRoundsKeepEveryInvariant) {
  autoplay::HeadlessOptions options;
  options.rounds = GetParam().rounds;
  options.seed = GetParam().seed;
  options.localShows = GetParam().localShows;
  std::ostringstream out, err, log;
  round::RoundLog roundLog(log);
  TableRound::mLog = &roundLog;
  autoplay::HeadlessResult result = autoplay::playHeadless(options, out, err);
  TableRound::mLog = nullptr;
  // What the table sent to its rounds replays to the same events.
  std::istringstream logged(log.str());
  const round::ReplayReport replay = round::RoundReplay::replay(logged);
  EXPECT_TRUE(replay.ok) << "line " << replay.line << ": " << replay.problem;
  EXPECT_EQ(replay.settled, GetParam().rounds);
  EXPECT_EQ(result.completed, GetParam().rounds) << out.str();
  EXPECT_EQ(result.violations, 0) << err.str();
  EXPECT_NE(out.str().find("rounds: " + std::to_string(GetParam().rounds) +
                           "  completed: " + std::to_string(GetParam().rounds) + "  violations: 0"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SoakTest, ::testing::Values(SoakCase{1, 12, true}, SoakCase{2, 12, true}, SoakCase{3, 6, false}),
    [](const auto& info) {
      return "Seed" + std::to_string(info.param.seed) + (info.param.localShows ? "" : "LocalNeverShows");
    });

}  // namespace
}  // namespace rummy::table
