// Whole online tables: a real rummy-server on a free loopback port and headless `rummy` peers whose local
// seats are played by the bot through the user's own operations. Every peer writes its round log; the
// shared lines of the peers of one table must form the same list (the same deck order, takes, discards,
// turns, declarations and results), and every peer must end with its closing line clean. Every process is
// bounded in time and reaped; the test waits on what the server counts and what the peers write, never for
// a fixed time.

// GCC 12 with the sanitizers warns falsely inside std::regex's std::function members.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "platform-services/TempFolder.h"
#include "support/ChildProcess.h"
#include "support/HeldRelay.h"
#include "support/ServerProcess.h"

namespace {

using namespace std::chrono_literals;
using rummy::testing::ChildProcess;
using rummy::testing::HeldRelay;
using rummy::testing::readFile;
using rummy::testing::ServerProcess;
using Clock = std::chrono::steady_clock;

constexpr auto PEER_LIMIT = 50s;
// What the test waits for (a user in a room, a code, a turn) comes within a fraction of this.
constexpr auto EVENT_LIMIT = 10s;
// Virtual seconds per real second. The rounds and every wait of the game run in virtual time; the network
// and the service's keep-alive (whole real seconds) do not. At this scale a turn (30 s, 92 s to its
// deadline) lasts over half a real second, and the master's 20 s wait for the others 0.4 s: started
// beforehand and let through to the service in its turn, each of them joins within some 25 ms, in the
// sanitizer build beside two busy cores too.
constexpr int PLAY_SCALE = 50;

// Polls `done` until it holds or `limit` passes; whether it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = EVENT_LIMIT) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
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

// The discards of a round log's shared lines (the open card of the deal is not among them).
int discardsIn(const std::filesystem::path& log) {
  return countOf(sharedLines(log), "\"shared\":true,\"to\":\"openPile\"");
}

// A rummy-server and the headless peers that play on it, all in one folder: a peer's output goes to
// NAME.out, its round log to NAME.jsonl. The peers still running when it goes are killed.
class TableServer {
 public:
  explicit TableServer(const std::filesystem::path& folder)
      : mFolder(folder),
        mServer(SERVER_BINARY, {"--data", (folder / "data").string()}, folder / "server.log") {}

  const std::string& error() const { return mServer.error(); }

  void start(const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> argv{GAME_BINARY,    "--headless",
                                  "--time-scale", std::to_string(PLAY_SCALE),
                                  "--ads",        "off",
                                  "--config-dir", (mFolder / name).string(),
                                  "--server-url", mServer.url("/"),
                                  "--round-log",  logOf(name).string(),
                                  "--seed",       std::to_string(std::hash<std::string>{}(name) % 100000)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    mPeers[name] = {std::make_unique<ChildProcess>(argv, outputOf(name)), Clock::now() + PEER_LIMIT};
  }

  // A peer of a table: its name and its arguments.
  struct Seat {
    std::string name;
    std::vector<std::string> arguments;
  };

  // Starts the peers of one table together and lets them reach the room service one after the other, each
  // once the ones before sit in a room: the first makes the room and is its master, the others join it in
  // their order. Each waits at a relay of its own till its turn, its start-up done, so that the master's
  // wait for the others holds their joins only. No other user is in a room when it begins.
  ::testing::AssertionResult meet(const std::vector<Seat>& seats) {
    std::vector<HeldRelay*> relays;
    for (const Seat& seat : seats) {
      HeldRelay& relay = *mRelays.emplace_back(std::make_unique<HeldRelay>(mServer.port()));
      if (!relay.error().empty()) return ::testing::AssertionFailure() << relay.error();
      relays.push_back(&relay);
      std::vector<std::string> arguments = seat.arguments;
      arguments.insert(arguments.end(),
                       {"--rooms-url", "ws://127.0.0.1:" + std::to_string(relay.port()) + "/rooms"});
      start(seat.name, arguments);
    }
    for (std::size_t k = 0; k < seats.size(); ++k)
      if (!waitUntil([&] { return relays[k]->holding(); }))
        return ::testing::AssertionFailure() << seats[k].name << " did not reach out to the room service";
    for (std::size_t k = 0; k < seats.size(); ++k) {
      relays[k]->open();
      if (auto result = usersInRooms(static_cast<int>(k) + 1); !result)
        return result << " once " << seats[k].name << " could come";
    }
    return ::testing::AssertionSuccess();
  }

  // The same for peers with the same arguments.
  ::testing::AssertionResult meet(const std::vector<std::string>& names,
                                  const std::vector<std::string>& arguments) {
    std::vector<Seat> seats;
    for (const std::string& name : names) seats.push_back({name, arguments});
    return meet(seats);
  }

  // Waits until exactly `users` users sit in the server's rooms.
  ::testing::AssertionResult usersInRooms(int users) {
    std::optional<double> count;
    if (waitUntil([&] { return (count = mServer.metric("rummy_rooms_users")) == users; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "users in rooms: " << count.value_or(-1) << ", not " << users;
  }

  // The peer's exit status and output once it has ended (killed with SIGKILL at its time limit).
  std::pair<int, std::string> finish(const std::string& name) {
    Peer& peer = mPeers.at(name);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - Clock::now());
    const auto status = peer.process->waitFor(std::max(left, 0ms));
    return {status ? *status : peer.process->kill(), output(name)};
  }

  // SIGKILL, as a crash or a pulled plug would: the exit status and the output.
  std::pair<int, std::string> kill(const std::string& name) {
    const int status = mPeers.at(name).process->kill();
    return {status, output(name)};
  }

  std::string output(const std::string& name) const { return readFile(outputOf(name)); }
  std::filesystem::path logOf(const std::string& name) const { return mFolder / (name + ".jsonl"); }

 private:
  struct Peer {
    std::unique_ptr<ChildProcess> process;
    Clock::time_point deadline;
  };

  std::filesystem::path outputOf(const std::string& name) const { return mFolder / (name + ".out"); }

  std::filesystem::path mFolder;
  ServerProcess mServer;
  std::vector<std::unique_ptr<HeldRelay>> mRelays;
  std::map<std::string, Peer> mPeers;
};

class OnlineTable : public ::testing::Test {
 protected:
  void SetUp() override {
    mTable = std::make_unique<TableServer>(mFolder.path());
    ASSERT_TRUE(mTable->error().empty()) << mTable->error();
  }

  // The code a private table's creator tells (its output's "ROOM CODE: " line); empty when none came.
  std::string roomCodeOf(const std::string& creator) {
    std::smatch code;
    const std::regex codeLine("ROOM CODE: ([0-9]{5})");
    std::string output;
    waitUntil([&] { return std::regex_search(output = mTable->output(creator), code, codeLine); });
    return code.empty() ? std::string() : code[1].str();
  }

  std::filesystem::path logOf(const std::string& name) const { return mTable->logOf(name); }

  // Every peer ended clean and all of them logged the same shared lines.
  void expectSameTable(const std::vector<std::string>& peers, int rounds) {
    const std::string closing =
        "rounds: " + std::to_string(rounds) + "  completed: " + std::to_string(rounds) + "  violations: 0";
    for (const std::string& peer : peers) {
      const auto [status, output] = mTable->finish(peer);
      EXPECT_EQ(status, 0) << peer << ":\n" << output;
      EXPECT_NE(output.find(closing), std::string::npos) << peer << ":\n" << output;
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
  std::unique_ptr<TableServer> mTable;
};

const std::vector<std::string> ONLINE_ROUND_AT_TWO{"--rounds", "1", "--mode", "online", "--seats", "2"};

TEST_F(OnlineTable, TwoUsersPlayTwoRoundsAndEveryPeerLogsTheSameTable) {
  const std::vector<std::string> peers{"ann", "ben"};
  ASSERT_TRUE(mTable->meet(peers, {"--rounds", "2", "--mode", "online", "--seats", "2"}));
  expectSameTable(peers, 2);
}

TEST_F(OnlineTable, TwoUsersAtAFourSeatTableGetComputerSeatsThreeAndFourOnBothPeers) {
  const std::vector<std::string> peers{"cat", "dan"};
  ASSERT_TRUE(mTable->meet(peers, {"--rounds", "1", "--mode", "online", "--seats", "4"}));
  expectSameTable(peers, 1);
  const auto lines = sharedLines(logOf("cat"));
  EXPECT_EQ(countOf(lines, "\"seatDeclared\""), 4);
  for (const char* seat : {"\"seat\":3", "\"seat\":4"}) EXPECT_GT(countOf(lines, seat), 0) << seat;
}

TEST_F(OnlineTable, FourUsersFillAFourSeatTableAndEveryPeerLogsTheSameTable) {
  const std::vector<std::string> peers{"kim", "lea", "max", "ned"};
  ASSERT_TRUE(mTable->meet(peers, {"--rounds", "1", "--mode", "online", "--seats", "4"}));
  expectSameTable(peers, 1);
  EXPECT_EQ(countOf(sharedLines(logOf("kim")), "\"seatDeclared\""), 4);
}

TEST_F(OnlineTable, APrivateTableIsCreatedAndJoinedByItsCodeAndMeetsAgainUnderItForTheRematch) {
  mTable->start("eve", {"--rounds", "2", "--mode", "private", "--seats", "2"});
  // The creator tells its code; the friend joins with it.
  const std::string code = roomCodeOf("eve");
  ASSERT_EQ(code.size(), 5u) << mTable->output("eve");
  mTable->start("fay", {"--rounds", "2", "--mode", "private", "--room-code", code});
  // The second round is dealt from the same master's deck on both: they met again, and under the first
  // code, since the creator drew no other.
  expectSameTable({"eve", "fay"}, 2);
  const std::string output = mTable->output("eve");
  EXPECT_EQ(output.find("ROOM CODE: "), output.rfind("ROOM CODE: ")) << output;
}

// A private table cannot go on without a user: when one is killed, the other is told so and the table
// ends (at a random table the computer takes the seat over silently, below).
TEST_F(OnlineTable, APrivateTableEndsWithOpponentLeftWhenAUserIsKilled) {
  mTable->start("gil", {"--rounds", "1", "--mode", "private", "--seats", "2"});
  const std::string code = roomCodeOf("gil");
  ASSERT_EQ(code.size(), 5u) << mTable->output("gil");
  mTable->start("hex", {"--rounds", "1", "--mode", "private", "--room-code", code});
  // The kill comes in the middle of the turns, once both have discarded, before anybody could show.
  ASSERT_TRUE(waitUntil([&] { return discardsIn(logOf("hex")) >= 2; })) << mTable->output("hex");
  const auto [killed, joinerOutput] = mTable->kill("hex");
  EXPECT_EQ(killed, 128 + SIGKILL) << "the round ended before the kill:\n" << joinerOutput;
  const auto [status, output] = mTable->finish("gil");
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
  ASSERT_TRUE(mTable->meet(peers, {"--rounds", "2", "--mode", "online", "--seats", "3"}));
  expectSameTable(peers, 2);
  // Which user leaves first, and whether the others are still in the room to see it, is the machine's
  // timing; whoever saw a user go saw it go for the results.
  const std::regex otherDeparture("the user of seat [0-9]+ left(?! \\(gameover\\))");
  for (const std::string& name : peers) {
    const std::string output = mTable->output(name);
    EXPECT_EQ(output.find("notice:"), std::string::npos) << name << ":\n" << output;
    EXPECT_FALSE(std::regex_search(output, otherDeparture)) << name << ":\n" << output;
  }
}

TEST_F(OnlineTable, ALonelySearchTurnsIntoAFilledTableDressedInTheServersProfiles) {
  mTable->start("gus", {"--rounds", "1", "--mode", "online", "--seats", "3"});
  const auto [status, output] = mTable->finish("gus");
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
    // The tables before have ended.
    ASSERT_TRUE(mTable->usersInRooms(0));
    std::vector<std::string> peers;
    std::vector<TableServer::Seat> seats;
    for (int k = 0; k < users; ++k) {
      peers.push_back("wrong" + std::to_string(users) + static_cast<char>('a' + k));
      seats.push_back(
          {peers.back(), {"--rounds", "1", "--mode", "online", "--seats", std::to_string(users)}});
    }
    seats[0].arguments.push_back("--wrong-show");
    ASSERT_TRUE(mTable->meet(seats));
    const std::string dropped = "{\"event\":\"seatDropped\",\"seat\":1,\"shared\":true}";
    if (users == 2) {
      expectSameTable(peers, 1);
      const auto lines = sharedLines(logOf(peers[0]));
      EXPECT_EQ(countOf(lines, dropped), 1);
      EXPECT_EQ(countOf(lines, "\"winner\":2,"), 1);
      continue;
    }
    const auto [status, output] = mTable->finish(peers[0]);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("wrong show by You"), std::string::npos) << output;
    EXPECT_NE(output.find("rounds: 1  completed: 1  violations: 0"), std::string::npos) << output;
    const std::vector<std::string> others(peers.begin() + 1, peers.end());
    expectSameTable(others, 1);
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
    ASSERT_TRUE(mTable->usersInRooms(0));
    const std::string master = masterKilled ? "ivy" : "hal", other = masterKilled ? "jon" : "ike";
    ASSERT_TRUE(mTable->meet({master, other}, ONLINE_ROUND_AT_TWO));
    const std::string& victim = masterKilled ? master : other;
    const std::string& survivor = masterKilled ? other : master;
    // Two turns each: the round is under way, far from its end.
    ASSERT_TRUE(waitUntil([&] { return discardsIn(logOf(victim)) >= 4; })) << mTable->output(victim);
    const auto [killed, victimOutput] = mTable->kill(victim);
    EXPECT_EQ(killed, 128 + SIGKILL) << "the round ended before the kill:\n" << victimOutput;
    const auto [status, output] = mTable->finish(survivor);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("rounds: 1  completed: 1  violations: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("notice:"), std::string::npos) << "the takeover is silent:\n" << output;
  }
}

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

// The table's arguments, and going to the background from virtual second 1 at its first turn (`moment`
// "turn"), or once it has drawn in it ("draw"), for `seconds`.
std::vector<std::string> awayArguments(std::vector<std::string> table, const std::string& moment,
                                       int seconds) {
  table.insert(table.end(),
               {"--pause-at", "1", "--pause-for", std::to_string(seconds), "--pause-on", moment});
  return table;
}

const std::string ONE_ROUND = "rounds: 1  completed: 1  violations: 0";

// A user whose app goes away in its own turn for longer than it may: once the service lets its connection
// go, the master plays the rest of the turn (only the discard, when the card was drawn already), and back,
// the user is told that it left the table. The service counts whole real seconds: at this scale it lets go
// after 50 virtual ones (the ring's 30 and a grace of 5, rounded up), well before the 80 away end.
class AwayInItsTurn : public OnlineTable, public ::testing::WithParamInterface<std::string> {};

TEST_P(AwayInItsTurn, AUserAwayInItsOwnTurnIsPlayedByTheMasterOnceItsConnectionEnds) {
  const std::string moment = GetParam();
  const std::string master = "kay", away = "lou";
  ASSERT_TRUE(
      mTable->meet({{master, ONLINE_ROUND_AT_TWO}, {away, awayArguments(ONLINE_ROUND_AT_TWO, moment, 80)}}));
  const auto [status, output] = mTable->finish(master);
  const auto [awayStatus, awayOutput] = mTable->finish(away);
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
  ASSERT_TRUE(mTable->meet({{master, awayArguments(table, "turn", seconds)}, {heir, table}, {third, table}}));
  if (seconds < 30) {
    expectSameTable({master, heir, third}, 1);
  } else {
    const auto [status, output] = mTable->finish(master);
    EXPECT_NE(output.find("round 1  left the table: You left table"), std::string::npos) << output;
    expectSameTable({heir, third}, 1);
    expectPrefix(sharedLines(logOf(master)), sharedLines(logOf(heir)));
  }
  // The heir took the role while the master was still there: before, not after, its departure.
  const std::string heirOutput = mTable->output(heir);
  const auto tookOver = heirOutput.find("this peer is the master now");
  ASSERT_NE(tookOver, std::string::npos) << heirOutput;
  EXPECT_LT(tookOver, heirOutput.find("left (switchtoai)")) << heirOutput;
}

// Back within the time the local ring had left, and back after it.
INSTANTIATE_TEST_SUITE_P(E2e, MasterAway, ::testing::Values(8, 80));

}  // namespace
