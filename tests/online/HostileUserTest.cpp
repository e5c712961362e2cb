// A hostile user at a random table of real headless `rummy` peers and a real rummy-server on a free
// loopback port. The user is a room client written here: it plays along as every peer must (it
// acknowledges every deal, take and discard) until its first turn, sends what it likes, and leaves; the
// computer then plays its seat and the real peers must finish the round as their own rounds have it.
// Every process and loop is bounded in time.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "online/PeerMessages.h"
#include "online/RoomNames.h"
#include "platform-services/TempFolder.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomClientListener.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"

namespace rummy::online {
namespace {

using namespace std::chrono_literals;

constexpr auto PEER_LIMIT = 30s;

class HostileUser : public platform::RoomClientListener {
 public:
  explicit HostileUser(boost::asio::io_context& io) : mClient(io) { mClient.setListener(this); }

  platform::RoomClient mClient;
  std::vector<platform::RoomListing> mRooms;
  bool mListed = false;
  int mTurn = 0;  // the seat whose turn the master announced last

  // Users are seated by the rank of their room numbers.
  int seat() const {
    int rank = 0;
    for (const platform::RoomUser& user : mClient.users())
      if (user.actorNumber <= mClient.localActor()) ++rank;
    return rank;
  }

  void send(const PeerMessage& message) {
    mClient.sendRpc(peerMessageTarget(message), peerMessageName(message), encodePeerMessage(message));
  }

 private:
  void onRoomList(const std::vector<platform::RoomListing>& rooms, std::uint32_t) override {
    mRooms = rooms;
    mListed = true;
  }
  void onRpc(const platform::RpcCall& call) override {
    const DecodedPeerMessage decoded = decodePeerMessage(call.name, call.arguments);
    if (!decoded.message) return;
    if (std::holds_alternative<SetCardIndices>(*decoded.message)) send(DealAck{mClient.localActor()});
    if (const auto* take = std::get_if<OnNewCardTaken>(&*decoded.message)) send(CardAddedAck{take->playerID});
    if (const auto* take = std::get_if<OnDiscardCardTaken>(&*decoded.message))
      send(CardAddedAck{take->playerID});
    if (const auto* drop = std::get_if<OnCardDroppedByOtherPlayer>(&*decoded.message))
      send(CardDiscardedAck{drop->playerId});
    if (const auto* turn = std::get_if<SetFirstTurn>(&*decoded.message)) mTurn = turn->playerID;
    if (const auto* turn = std::get_if<SetPlayerTurn>(&*decoded.message)) mTurn = turn->playerID;
  }
};

class HostileUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mServer = std::make_unique<rummy::testing::ServerProcess>(
        ROOM_SERVER_BINARY, std::vector<std::string>{"--data", (mFolder.path() / "data").string()},
        mFolder.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
  }
  void TearDown() override { endPeers(); }

  // A real peer searching a random table of `seats`; its output goes to NAME.out, its round log to
  // NAME.jsonl.
  void startPeer(const std::string& name, int seats) {
    std::string error;
    const pid_t pid =
        rummy::testing::spawnProcess({GAME_BINARY,    "--headless",
                                      "--time-scale", "25",
                                      "--ads",        "off",
                                      "--config-dir", (mFolder.path() / name).string(),
                                      "--server-url", mServer->url("/"),
                                      "--round-log",  (mFolder.path() / (name + ".jsonl")).string(),
                                      "--seed",       std::to_string(std::hash<std::string>{}(name) % 100000),
                                      "--rounds",     "1",
                                      "--mode",       "online",
                                      "--seats",      std::to_string(seats)},
                                     mFolder.path() / (name + ".out"), {}, error);
    ASSERT_GT(pid, 0) << error;
    mPeers.push_back(pid);
  }
  std::string outputOf(const std::string& name) const {
    return rummy::testing::readFile(mFolder.path() / (name + ".out"));
  }
  std::string roundLogOf(const std::string& name) const {
    return rummy::testing::readFile(mFolder.path() / (name + ".jsonl"));
  }
  void endPeers() {
    for (pid_t pid : mPeers) rummy::testing::endProcess(pid, SIGTERM, 2s);
    mPeers.clear();
  }

  // Runs the user's client until `done`, for at most `limit`.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = PEER_LIMIT) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // A client that ended left the context without work, which stops it.
      if (mIo.stopped()) mIo.restart();
      mIo.run_for(2ms);
    }
    return true;
  }

  bool connect(HostileUser& user) {
    return user.mClient.connect({mServer->url("/rooms", "ws"), std::string(GAME_VERSION), "Mallory"}) &&
           pumpUntil([&] { return user.mClient.inLobby(); });
  }

  // The random room of `seats` once `users` real peers are in it; empty when none came.
  std::string roomHolding(HostileUser& user, int seats, int users) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      user.mListed = false;
      user.mClient.requestRoomList();
      if (!pumpUntil([&] { return user.mListed; })) return {};
      for (const platform::RoomListing& listing : user.mRooms)
        if (listing.maxUsers == seats && listing.userCount == users && listing.isOpen) return listing.name;
      mIo.run_for(50ms);
    }
    return {};
  }

  // Real peers at a table of `seats` with the user in the last seat, up to the user's first turn.
  std::vector<std::string> seatAtItsFirstTurn(HostileUser& user, int seats) {
    std::vector<std::string> names;
    if (!connect(user)) return {};
    // One real peer after the other, so that each finds the room of the first.
    for (int k = 1; k < seats; ++k) {
      names.push_back("peer" + std::to_string(seats) + std::to_string(k));
      startPeer(names.back(), seats);
      if (roomHolding(user, seats, k).empty()) return {};
    }
    if (!user.mClient.joinRoom(roomHolding(user, seats, seats - 1)) ||
        !pumpUntil([&] { return user.mClient.inRoom(); }) ||
        !pumpUntil([&] { return user.mTurn != 0 && user.mTurn == user.seat(); }))
      return {};
    return names;
  }

  platform::testing::TempFolder mFolder;
  std::unique_ptr<rummy::testing::ServerProcess> mServer;
  boost::asio::io_context mIo;
  std::vector<pid_t> mPeers;
};

// A discard by the seat in the round log's shared lines.
bool discardedBy(const std::string& roundLog, int seat) {
  std::istringstream lines(roundLog);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"shared\":true") != std::string::npos &&
        line.find("\"from\":\"hand:" + std::to_string(seat) + "\"") != std::string::npos &&
        line.find("\"to\":\"openPile\"") != std::string::npos)
      return true;
  return false;
}

// A user who is not the master announces the results at its first turn: no round is settled, so the
// real peers refuse them and play on; once the user has left, the computer plays its seat.
TEST_F(HostileUserTest, ResultsAnnouncedByAUserAtItsFirstTurnEndNoRound) {
  for (int seats : {2, 3}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    HostileUser user(mIo);
    const std::vector<std::string> peers = seatAtItsFirstTurn(user, seats);
    ASSERT_EQ(static_cast<int>(peers.size()), seats - 1);
    const int hostileSeat = user.seat();
    user.send(AnnounceResults{});
    for (const std::string& peer : peers)
      EXPECT_TRUE(
          pumpUntil([&] { return outputOf(peer).find("ignored announceResults") != std::string::npos; }, 10s))
          << outputOf(peer);
    user.mClient.disconnect();
    EXPECT_TRUE(pumpUntil([&] { return discardedBy(roundLogOf(peers.front()), hostileSeat); }))
        << "the round goes on: the computer plays the user's seat\n"
        << outputOf(peers.front());
    for (const std::string& peer : peers)
      EXPECT_EQ(outputOf(peer).find("winner: "), std::string::npos) << outputOf(peer);
    endPeers();
  }
}

}  // namespace
}  // namespace rummy::online
