// Whole online tables: a real rummy-server on a free loopback port and headless `rummy` peers whose local
// seats are played by the bot through the user's own operations. Every peer writes its round log; the
// shared lines of the peers of one table must form the same list (the same deck order, takes, discards,
// turns, declarations and results), and every peer must end with its closing line clean. Every process is
// bounded in time and reaped.

// GCC 12 with the sanitizers warns falsely inside std::regex's std::function members.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "platform-services/TempFolder.h"
#include "support/ServerProcess.h"

namespace {

using namespace std::chrono_literals;
using rummy::testing::ServerProcess;

constexpr auto PEER_LIMIT = 50s;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> sharedLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::istringstream in(readFile(log));
  for (std::string line; std::getline(in, line);)
    if (line.find("\"shared\":true") != std::string::npos) lines.push_back(line);
  return lines;
}

int countOf(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class OnlineTable : public ::testing::Test {
 protected:
  // The code a private table's creator tells (its output's "ROOM CODE: " line); empty after 10 s.
  std::string roomCodeOf(const std::string& creator) {
    std::smatch code;
    const std::regex codeLine("ROOM CODE: ([0-9]{5})");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string output = readFile(mFolder.path() / (creator + ".out"));
      if (std::regex_search(output, code, codeLine)) return code[1].str();
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }

  void SetUp() override {
    mServer = std::make_unique<ServerProcess>(
        SERVER_BINARY, std::vector<std::string>{"--data", (mFolder.path() / "data").string()},
        mFolder.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
  }

  // Starts a peer; its output goes to NAME.out, its round log to NAME.jsonl.
  // `limit` ends it with SIGKILL, as a crash or a pulled plug would.
  std::future<std::pair<int, std::string>> startPeer(const std::string& name, std::vector<std::string> extra,
                                                     std::chrono::milliseconds limit = PEER_LIMIT,
                                                     const std::string& timeScale = "25") {
    std::vector<std::string> arguments{"--headless",
                                       "--time-scale",
                                       timeScale,
                                       "--ads",
                                       "off",
                                       "--config-dir",
                                       (mFolder.path() / name).string(),
                                       "--server-url",
                                       mServer->url("/"),
                                       "--round-log",
                                       (mFolder.path() / (name + ".jsonl")).string(),
                                       "--seed",
                                       std::to_string(std::hash<std::string>{}(name) % 100000)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto out = mFolder.path() / (name + ".out");
    return std::async(std::launch::async, [arguments, out, limit] {
      return ServerProcess::runProgramToExit(GAME_BINARY, arguments, out, {}, limit, false);
    });
  }

  std::filesystem::path logOf(const std::string& name) const { return mFolder.path() / (name + ".jsonl"); }

  // Every peer ended clean and all of them logged the same shared lines.
  void expectSameTable(const std::vector<std::string>& peers,
                       std::vector<std::future<std::pair<int, std::string>>>& runs, int rounds) {
    const std::string closing =
        "rounds: " + std::to_string(rounds) + "  completed: " + std::to_string(rounds) + "  violations: 0";
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const auto [status, output] = runs[k].get();
      EXPECT_EQ(status, 0) << peers[k] << ":\n" << output;
      EXPECT_NE(output.find(closing), std::string::npos) << peers[k] << ":\n" << output;
    }
    const std::vector<std::string> first = sharedLines(logOf(peers[0]));
    EXPECT_EQ(countOf(first, "\"deck\":"), rounds);
    EXPECT_EQ(countOf(first, "\"roundSettled\""), rounds);
    // The seats that declare after the first one do so at once, each on its own peer: their declarations
    // reach the others in any order. Everything else comes in one order.
    const auto inOrder = [](std::vector<std::string> lines) {
      std::erase_if(lines,
                    [](const std::string& l) { return l.find("\"seatDeclared\"") != std::string::npos; });
      return lines;
    };
    const auto sorted = [](std::vector<std::string> lines) {
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    for (std::size_t k = 1; k < peers.size(); ++k) {
      const std::vector<std::string> other = sharedLines(logOf(peers[k]));
      EXPECT_EQ(inOrder(other), inOrder(first)) << peers[k];
      EXPECT_EQ(sorted(other), sorted(first)) << peers[k];
    }
  }

  rummy::platform::testing::TempFolder mFolder;
  std::unique_ptr<ServerProcess> mServer;
};

TEST_F(OnlineTable, TwoUsersPlayTwoRoundsAndEveryPeerLogsTheSameTable) {
  std::vector<std::future<std::pair<int, std::string>>> runs;
  for (const char* name : {"ann", "ben"}) {
    runs.push_back(startPeer(name, {"--rounds", "2", "--mode", "online", "--seats", "2"}, PEER_LIMIT, "10"));
    std::this_thread::sleep_for(200ms);
  }
  expectSameTable({"ann", "ben"}, runs, 2);
}

TEST_F(OnlineTable, TwoUsersAtAFourSeatTableGetComputerSeatsThreeAndFourOnBothPeers) {
  std::vector<std::future<std::pair<int, std::string>>> runs;
  for (const char* name : {"cat", "dan"}) {
    runs.push_back(startPeer(name, {"--rounds", "1", "--mode", "online", "--seats", "4"}));
    std::this_thread::sleep_for(200ms);
  }
  expectSameTable({"cat", "dan"}, runs, 1);
  const auto lines = sharedLines(logOf("cat"));
  EXPECT_EQ(countOf(lines, "\"seatDeclared\""), 4);
  for (const char* seat : {"\"seat\":3", "\"seat\":4"}) EXPECT_GT(countOf(lines, seat), 0) << seat;
}

TEST_F(OnlineTable, FourUsersFillAFourSeatTableAndEveryPeerLogsTheSameTable) {
  const std::vector<std::string> peers{"kim", "lea", "max", "ned"};
  std::vector<std::future<std::pair<int, std::string>>> runs;
  for (const std::string& name : peers) {
    // Slower virtual time: the master's 20 s wait is 2.5 s of real time, time enough for all four to come.
    runs.push_back(startPeer(name, {"--rounds", "1", "--mode", "online", "--seats", "4"}, PEER_LIMIT, "8"));
    std::this_thread::sleep_for(150ms);
  }
  expectSameTable(peers, runs, 1);
  EXPECT_EQ(countOf(sharedLines(logOf("kim")), "\"seatDeclared\""), 4);
}

TEST_F(OnlineTable, APrivateTableIsCreatedAndJoinedByItsCodeAndMeetsAgainUnderItForTheRematch) {
  std::vector<std::future<std::pair<int, std::string>>> runs;
  runs.push_back(startPeer("eve", {"--rounds", "2", "--mode", "private", "--seats", "2"}, PEER_LIMIT, "10"));
  // The creator tells its code; the friend joins with it.
  const std::string code = roomCodeOf("eve");
  ASSERT_EQ(code.size(), 5u) << readFile(mFolder.path() / "eve.out");
  runs.push_back(
      startPeer("fay", {"--rounds", "2", "--mode", "private", "--room-code", code}, PEER_LIMIT, "10"));
  // The second round is dealt from the same master's deck on both: they met again, and under the first
  // code, since the creator drew no other.
  expectSameTable({"eve", "fay"}, runs, 2);
  const std::string output = readFile(mFolder.path() / "eve.out");
  EXPECT_EQ(output.find("ROOM CODE: "), output.rfind("ROOM CODE: ")) << output;
}

// A private table cannot go on without a user: when one is killed, the other is told so and the table
// ends (at a random table the computer takes the seat over silently, below).
TEST_F(OnlineTable, APrivateTableEndsWithOpponentLeftWhenAUserIsKilled) {
  // Slower virtual time: the kill comes in the middle of the turns, before anybody could show.
  auto creator = startPeer("gil", {"--rounds", "1", "--mode", "private", "--seats", "2"}, PEER_LIMIT, "5");
  const std::string code = roomCodeOf("gil");
  ASSERT_EQ(code.size(), 5u) << readFile(mFolder.path() / "gil.out");
  auto joiner = startPeer("hex", {"--rounds", "1", "--mode", "private", "--room-code", code}, 2500ms, "5");
  const auto [killed, joinerOutput] = joiner.get();
  EXPECT_EQ(killed, 128 + SIGKILL) << "the round ended before the kill:\n" << joinerOutput;
  const auto [status, output] = creator.get();
  // A guest travels under the name its device drew for it.
  EXPECT_TRUE(std::regex_search(
      output, std::regex("notice: Guest [1-9][0-9]{3} left table\\. Game won't be continued further\\.")))
      << output;
  // The run ends at the dialog, its round unfinished.
  EXPECT_NE(output.find("rounds: 1  completed: 0"), std::string::npos) << output;
  EXPECT_NE(status, 0);
}

// After the results every user marks its departure "gameover": whoever leaves first is followed out of the
// room by the others, silently, and every one of them searches again for the next round.
TEST_F(OnlineTable, ThreeUsersFollowEachOtherOutAfterTheResultsAndMeetAgain) {
  const std::vector<std::string> peers{"ida", "jay", "kit"};
  std::vector<std::future<std::pair<int, std::string>>> runs;
  for (const std::string& name : peers) {
    runs.push_back(startPeer(name, {"--rounds", "2", "--mode", "online", "--seats", "3"}, PEER_LIMIT, "8"));
    std::this_thread::sleep_for(150ms);
  }
  expectSameTable(peers, runs, 2);
  // Which user leaves first, and whether the others are still in the room to see it, is the machine's
  // timing; whoever saw a user go saw it go for the results.
  const std::regex otherDeparture("the user of seat [0-9]+ left(?! \\(gameover\\))");
  for (const std::string& name : peers) {
    const std::string output = readFile(mFolder.path() / (name + ".out"));
    EXPECT_EQ(output.find("notice:"), std::string::npos) << name << ":\n" << output;
    EXPECT_FALSE(std::regex_search(output, otherDeparture)) << name << ":\n" << output;
  }
}

TEST_F(OnlineTable, ALonelySearchTurnsIntoAFilledTableDressedInTheServersProfiles) {
  auto run = startPeer("gus", {"--rounds", "1", "--mode", "online", "--seats", "3"});
  const auto [status, output] = run.get();
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("rounds: 1  completed: 1  violations: 0"), std::string::npos) << output;
  EXPECT_EQ(output.find("notice:"), std::string::npos) << "a filled table tells nothing: " << output;
  // The round line names the seats: the two computer seats wear the server's stock profiles.
  std::smatch seats;
  ASSERT_TRUE(std::regex_search(output, seats,
                                std::regex("points: You [0-9]+, ([A-Za-z]+) [0-9]+, ([A-Za-z]+) [0-9]+")))
      << output;
  const std::vector<std::string> stored{"Priya", "Ananya", "Meera", "Rohan", "Vikram", "Arjun"};
  for (int k = 1; k <= 2; ++k)
    EXPECT_NE(std::find(stored.begin(), stored.end(), seats[k].str()), stored.end()) << seats[k].str();
}

// A wrong first show by the master: its user loses 80, hands the master role on and leaves the room; the
// others drop the seat and play on without it (at two seats the other wins by default). Every peer logs
// the same table up to the user's departure.
TEST_F(OnlineTable, AWrongShowPutsTheUserOutAndTheOthersPlayOnWithoutIt) {
  for (const int users : {3, 2}) {
    SCOPED_TRACE(std::to_string(users) + " users");
    std::vector<std::string> peers;
    std::vector<std::future<std::pair<int, std::string>>> runs;
    for (int k = 0; k < users; ++k) {
      peers.push_back("wrong" + std::to_string(users) + static_cast<char>('a' + k));
      std::vector<std::string> args{"--rounds", "1", "--mode", "online", "--seats", std::to_string(users)};
      if (k == 0) args.push_back("--wrong-show");
      runs.push_back(startPeer(peers.back(), args, PEER_LIMIT, "8"));
      std::this_thread::sleep_for(150ms);
    }
    const std::string dropped = "{\"event\":\"seatDropped\",\"seat\":1,\"shared\":true}";
    if (users == 2) {
      expectSameTable(peers, runs, 1);
      const auto lines = sharedLines(logOf(peers[0]));
      EXPECT_EQ(countOf(lines, dropped), 1);
      EXPECT_EQ(countOf(lines, "\"winner\":2,"), 1);
      continue;
    }
    const auto [status, output] = runs[0].get();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("wrong show by You"), std::string::npos) << output;
    EXPECT_NE(output.find("rounds: 1  completed: 1  violations: 0"), std::string::npos) << output;
    runs.erase(runs.begin());
    const std::vector<std::string> others(peers.begin() + 1, peers.end());
    expectSameTable(others, runs, 1);
    const auto shower = sharedLines(logOf(peers[0]));
    const auto table = sharedLines(logOf(others[0]));
    ASSERT_LT(shower.size(), table.size());
    EXPECT_TRUE(std::equal(shower.begin(), shower.end(), table.begin()));
    EXPECT_EQ(countOf(table, dropped), 1);
    EXPECT_EQ(countOf(table, "\"seatDeclared\""), 2) << "the two users left declare";
    // The seat put out counts 80 on the results of the others.
    EXPECT_EQ(countOf(table, "\"points\":[80,"), 1);
  }
}

// A peer killed in the middle of the round: the one left plays on, the computer taking over the seat.
TEST_F(OnlineTable, APeerKilledMidRoundIsTakenOverAndTheRoundEnds) {
  for (const bool masterKilled : {false, true}) {
    SCOPED_TRACE(masterKilled ? "the master killed" : "the other user killed");
    const std::string first = masterKilled ? "ivy" : "hal", second = masterKilled ? "jon" : "ike";
    const std::vector<std::string> args{"--rounds", "1", "--mode", "online", "--seats", "2"};
    auto a = startPeer(first, args, masterKilled ? 4s : PEER_LIMIT, "10");
    std::this_thread::sleep_for(300ms);
    auto b = startPeer(second, args, masterKilled ? PEER_LIMIT : 4s, "10");
    auto& survivor = masterKilled ? b : a;
    auto& victim = masterKilled ? a : b;
    const auto [killed, victimOutput] = victim.get();
    EXPECT_EQ(killed, 128 + SIGKILL) << "the round ended before the kill:\n" << victimOutput;
    const auto [status, output] = survivor.get();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("rounds: 1  completed: 1  violations: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("notice:"), std::string::npos) << "the takeover is silent:\n" << output;
  }
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// The shared lines of `shorter` are the first lines of `longer`'s.
void expectPrefix(const std::vector<std::string>& shorter, const std::vector<std::string>& longer) {
  ASSERT_LE(shorter.size(), longer.size());
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), longer.begin()));
}

int localSeatOf(const std::filesystem::path& log) {
  std::smatch local;
  const std::string text = readFile(log);
  return std::regex_search(text, local, std::regex("\"local\":([0-9])")) ? std::stoi(local[1]) : 0;
}

// Goes to the background from virtual second 1 at its first turn (`moment` "turn"), or once it has drawn
// in it ("draw"), for `seconds`.
std::vector<std::string> awayArguments(const std::string& moment, int seconds) {
  return {"--pause-at", "1", "--pause-for", std::to_string(seconds), "--pause-on", moment};
}

const std::string ONE_ROUND = "rounds: 1  completed: 1  violations: 0";

// A user whose app goes away in its own turn for longer than it may: once the service lets its connection
// go, the master plays the rest of the turn (only the discard, when the card was drawn already), and back,
// the user is told that it left the table.
class AwayInItsTurn : public OnlineTable, public ::testing::WithParamInterface<std::string> {};

TEST_P(AwayInItsTurn, AUserAwayInItsOwnTurnIsPlayedByTheMasterOnceItsConnectionEnds) {
  const std::string moment = GetParam();
  const std::string master = "kay", away = "lou";
  const std::vector<std::string> table{"--rounds", "1", "--mode", "online", "--seats", "2"};
  auto a = startPeer(master, table);
  std::this_thread::sleep_for(200ms);
  std::vector<std::string> awayTable = table;
  for (const std::string& argument : awayArguments(moment, 80)) awayTable.push_back(argument);
  auto b = startPeer(away, awayTable);
  const auto [status, output] = a.get();
  const auto [awayStatus, awayOutput] = b.get();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find(ONE_ROUND), std::string::npos) << output;
  EXPECT_EQ(awayStatus, 0) << awayOutput;
  EXPECT_NE(awayOutput.find("notice: You left table"), std::string::npos) << awayOutput;
  EXPECT_NE(awayOutput.find("round 1  left the table: You left table"), std::string::npos) << awayOutput;
  EXPECT_NE(awayOutput.find(ONE_ROUND), std::string::npos) << awayOutput;

  // Where the user fell silent, the master goes on with the seat's turn.
  const int seat = localSeatOf(logOf(away));
  const std::vector<std::string> awayLines = sharedLines(logOf(away));
  const std::vector<std::string> masterLines = sharedLines(logOf(master));
  expectPrefix(awayLines, masterLines);
  ASSERT_LT(awayLines.size(), masterLines.size());
  const std::string hand = "hand:" + std::to_string(seat);
  const std::string& next = masterLines[awayLines.size()];
  if (moment == "turn")
    EXPECT_NE(next.find("\"to\":\"" + hand + "\""), std::string::npos) << next;
  else
    EXPECT_NE(next.find("\"from\":\"" + hand + "\",\"shared\":true,\"to\":\"openPile\""), std::string::npos)
        << next;
}

INSTANTIATE_TEST_SUITE_P(E2e, AwayInItsTurn, ::testing::Values("turn", "draw"));

// The master's app goes away in its turn: the master role passes to the other user before the master falls
// silent. Back soon, the old master plays on as a user; away too long, its seat is played by the new master.
class MasterAway : public OnlineTable, public ::testing::WithParamInterface<int> {};

TEST_P(MasterAway, TheMasterGoingAwayHandsTheRoleOnFirst) {
  const int seconds = GetParam();
  const std::string master = "mia", heir = "ned", third = "oli";
  const std::vector<std::string> table{"--rounds", "1", "--mode", "online", "--seats", "3"};
  std::vector<std::string> masterTable = table;
  for (const std::string& argument : awayArguments("turn", seconds)) masterTable.push_back(argument);
  std::vector<std::future<std::pair<int, std::string>>> runs;
  runs.push_back(startPeer(master, masterTable, PEER_LIMIT, "20"));
  std::this_thread::sleep_for(200ms);
  runs.push_back(startPeer(heir, table, PEER_LIMIT, "20"));
  std::this_thread::sleep_for(200ms);
  runs.push_back(startPeer(third, table, PEER_LIMIT, "20"));
  if (seconds < 30) {
    expectSameTable({master, heir, third}, runs, 1);
  } else {
    const auto [status, output] = runs[0].get();
    EXPECT_NE(output.find("round 1  left the table: You left table"), std::string::npos) << output;
    runs.erase(runs.begin());
    expectSameTable({heir, third}, runs, 1);
    expectPrefix(sharedLines(logOf(master)), sharedLines(logOf(heir)));
  }
  // The heir took the role while the master was still there: before, not after, its departure.
  const std::string heirOutput = readFile(mFolder.path() / (heir + ".out"));
  const auto tookOver = heirOutput.find("this peer is the master now");
  ASSERT_NE(tookOver, std::string::npos) << heirOutput;
  EXPECT_LT(tookOver, heirOutput.find("left (switchtoai)")) << heirOutput;
}

// Back within the time the local ring had left, and back after it.
INSTANTIATE_TEST_SUITE_P(E2e, MasterAway, ::testing::Values(8, 80));

}  // namespace
