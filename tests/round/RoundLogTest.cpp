// The round log: a seeded round logs the same lines every time and replays to the same events; a stored
// log replays (a golden test of the model's behaviour); a changed or broken log is caught at its line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RoundFixture.h"
#include "RoundPlay.h"
#include "round/RoundLog.h"
#include "round/RoundReplay.h"

namespace rummy::round {
namespace {

// Plays one whole round with its log pointed at a string stream and returns the text. The settled
// check is an EXPECT, so a round that fails to settle marks the test failed but still hands its
// log back to the caller.
std::string loggedRound(std::uint64_t seed, bool mischief) {
  std::ostringstream text;
  RoundLog log(text);
  RoundPlayOptions options;
  options.seed = seed;
  options.mischief = mischief;
  options.log = &log;
  EXPECT_TRUE(RoundPlay::play(options).settled);
  return text.str();
}

ReplayReport replayText(const std::string& text) {
  std::istringstream in(text);
  return RoundReplay::replay(in);
}

TEST(RoundLog, ASeededRoundLogsTheSameLinesAndReplaysToTheSameEvents) {
  const std::string first = loggedRound(7, true);
  // The whole text is compared, so a logged value that varied between runs, such as the clock's
  // time, would fail here.
  EXPECT_EQ(first, loggedRound(7, true));
  EXPECT_NE(first, loggedRound(8, true));
  // Two logs joined end to end are one valid input: the replay starts a second round when it meets
  // the second setup line, hence the two rounds expected below.
  const ReplayReport report = replayText(first + loggedRound(9, false));
  EXPECT_TRUE(report.ok) << "line " << report.line << ": " << report.problem;
  EXPECT_EQ(report.rounds, 2);
  EXPECT_EQ(report.settled, 2);
  // A lower bound, so a replay that skipped the commands could not pass on its round counts alone.
  EXPECT_GT(report.commands, 50);
}

TEST(RoundLog, AStoredLogReplays) {
  // ROUND_TEST_DATA has to be defined by the build as the data directory. The ASSERT after it ends
  // the test if the file cannot be opened.
  std::ifstream stored(std::string(ROUND_TEST_DATA) + "/round-golden.jsonl");
  ASSERT_TRUE(stored.good());
  const ReplayReport report = RoundReplay::replay(stored);
  EXPECT_TRUE(report.ok) << "line " << report.line << ": " << report.problem;
  EXPECT_EQ(report.rounds, 1);
  EXPECT_EQ(report.settled, 1);
}

TEST(RoundLog, AChangedOrBrokenLogIsCaughtAtItsLine) {
  const std::string log = loggedRound(11, false);
  std::vector<std::string> lines;
  std::istringstream in(log);
  // getline drops the newline and join puts one back after each line, so positions in the list
  // match lines of the log.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto join = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& line : list) text += line + "\n";
    return text;
  };
  // The second line is the deal; the third its first card movement.
  ASSERT_NE(lines[2].find("cardMoved"), std::string::npos);
  // Here `line` is an index from 0: 0 is the setup, 1 the deal, 2 the deal's first event.
  const struct {
    std::size_t line;
    std::string replacement;
  } cases[] = {
      {2, R"({"t":0,"event":"cardMoved","card":"H1","from":"closedDeck","to":"hand:1","index":0})"},
      {2, "not json"},
      {1, R"({"t":0,"command":"shuffle"})"},
      {1, R"({"t":0,"command":"discard","seat":1,"card":"X99"})"},
      {0, R"({"t":0,"round":{"seats":4}})"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps exactly one line wrong.
    std::vector<std::string> changed = lines;
    changed[c.line] = c.replacement;
    const ReplayReport report = replayText(join(changed));
    EXPECT_FALSE(report.ok) << c.replacement;
    EXPECT_EQ(report.line, static_cast<int>(c.line) + 1) << c.replacement;
    EXPECT_FALSE(report.problem.empty());
  }
  // A log cut short after a command is caught too.
  std::vector<std::string> cut(lines.begin(), lines.begin() + 2);
  // Only the setup and the deal remain, so the events that should follow the deal are absent.
  EXPECT_FALSE(replayText(join(cut)).ok);
}

TEST(RoundLog, ASetupWithUserSeatsReadsBack) {
  RoundSetup setup{3, 0, cardsOf("H5 D1:1 N-5")};
  setup.userSeats = {1, 3};
  const std::optional<RoundSetup> read = RoundLog::setupFromJson(RoundLog::toJson(setup));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->userSeats, setup.userSeats);
  // A seat of 1.5 must refuse the whole setup, not be rounded to seat 1. The short deck is not the
  // cause, as the three-card deck above reads back.
  EXPECT_FALSE(RoundLog::setupFromJson(
      nlohmann::json::parse(R"({"seats":2,"local":1,"turnSeconds":92,"deck":["H5"],"users":[1.5]})")));
}

TEST(RoundLog, EveryCommandReadsBackAsItWasWritten) {
  // Declare and DropSeat appear both with and without melds, since the optional part has to
  // survive both ways. A new command type must be added here by hand.
  const std::vector<Command> commands = {
      Deal{},
      BeginTurns{2},
      TakeDeckTop{1},
      TakeOpenCard{3, 5},
      Reorder{1, cardsOf("H5 D1:1 N-5")},
      Discard{4, oneCard("S13:1")},
      Group{1, cardsOf("C2 C3 C4")},
      Show{2, oneCard("D10")},
      Declare{1, std::nullopt},
      Declare{3, std::vector<Meld>{meldOf("H5 H6 H7"), meldOf("S1")}},
      TimeOut{1},
      DropSeat{2},
      DropSeat{4, std::vector<Meld>{meldOf("C2 C3 C4")}},
      HandToComputer{1},
      HandToUser{1},
      Drop{3},
  };
  for (const Command& command : commands) {
    const nlohmann::json written = RoundLog::toJson(command);
    const std::optional<Command> read = RoundLog::commandFromJson(written);
    ASSERT_TRUE(read.has_value()) << written.dump();
    // Comparing the JSON means the command types need no equality operator.
    EXPECT_EQ(RoundLog::toJson(*read), written);
  }
}

TEST(RoundLog, ASetupReadsBackAsItWasWritten) {
  for (const bool putsOut : {false, true}) {
    RoundSetup setup;
    setup.seats = 3;
    setup.localSeat = 2;
    setup.deck = cardsOf("H5 D1:1 N-5");
    setup.wrongShowPutsOut = putsOut;
    const nlohmann::json written = RoundLog::toJson(setup);
    // The key is written only when the rule is on, so reading a setup without it must give false.
    EXPECT_EQ(written.contains("wrongShowPutsOut"), putsOut) << "a table without it logs as before";
    const std::optional<RoundSetup> read = RoundLog::setupFromJson(written);
    ASSERT_TRUE(read.has_value()) << written.dump();
    EXPECT_EQ(read->wrongShowPutsOut, putsOut);
    EXPECT_EQ(RoundLog::toJson(*read), written);
  }
}

}  // namespace
}  // namespace rummy::round
