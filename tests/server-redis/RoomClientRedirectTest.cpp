// The game's room client among nodes that share a lobby: a join answered with REDIRECT is followed to the
// room's node and its seat claimed there, and the game sees only its join answered; a room's node that
// cannot be reached is tried a few times, then the game hears of a lost connection and the seat comes back
// as the redirected connection closes.

#include "../platform-rooms/RoomEventRecorder.h"
#include "platform-services/TempFolder.h"
#include "platform/rooms/RoomClient.h"
#include "support/RedisProcess.h"
#include "support/ServerProcess.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rummy::platform {
namespace {

using namespace std::chrono_literals;

class RoomClientRedirectTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mRedis.error().empty()) << mRedis.error(); }

  // Tests done() before each 2 ms slice, so a condition that already holds returns true without
  // handling any event; false means the limit passed. Handlers and done() run on the same thread
  // and share state without locks.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; !done();) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // A context that has run out of work stays stopped, and run_for() would then return at once
      // without handling anything new.
      if (mIo.stopped()) mIo.restart();
      mIo.run_for(2ms);
    }
    return true;
  }

  // The client is given a pointer to seen, so seen is declared first and destroyed last.
  struct Peer {
    explicit Peer(boost::asio::io_context& io) : client(io) { client.setListener(&seen); }
    RoomEventRecorder seen;
    RoomClient client;
  };

  // Starts the nodes side by side, each NAME with its own ARGUMENTS, and waits for their first heartbeats.
  void startNodes(const std::vector<std::pair<std::string, std::vector<std::string>>>& nodes) {
    std::vector<std::pair<std::vector<std::string>, std::filesystem::path>> launches;
    for (auto [name, arguments] : nodes) {
      arguments.insert(arguments.end(),
                       {"--redis", mRedis.url(), "--data", (mFolder.path() / name).string()});
      launches.push_back({arguments, mFolder.path() / (name + ".log")});
    }
    mNodes = rummy::testing::ServerProcess::startTogether(RUMMY_SERVER_PATH, launches);
    for (const auto& node : mNodes) ASSERT_TRUE(node->error().empty()) << node->error();
    std::this_thread::sleep_for(100ms);
  }

  Peer& connect(int node, const std::string& nickname) {
    mPeers.push_back(std::make_unique<Peer>(mIo));
    Peer& peer = *mPeers.back();
    // EXPECT instead of ASSERT, since a fatal assertion can only leave a function that returns
    // void.
    EXPECT_TRUE(peer.client.connect({mNodes[node]->url("/rooms", "ws"), "v4.0", nickname}));
    EXPECT_TRUE(pumpUntil([&] { return peer.seen.saw("lobby"); }));
    return peer;
  }

  // Declared first so that it is destroyed last, after the peers whose clients run on it.
  boost::asio::io_context mIo;
  testing::TempFolder mFolder;
  rummy::testing::RedisProcess mRedis;
  std::vector<std::unique_ptr<rummy::testing::ServerProcess>> mNodes;
  std::vector<std::unique_ptr<Peer>> mPeers;
};

TEST_F(RoomClientRedirectTest, AJoinThroughAnotherNodeLooksLikeAnyJoinToTheGame) {
  ASSERT_NO_FATAL_FAILURE(startNodes({{"a", {}}, {"b", {}}}));
  Peer& host = connect(0, "host");
  RoomOptions options;
  options.maxUsers = 4;
  ASSERT_TRUE(host.client.createRoom("CB1", options));
  ASSERT_TRUE(pumpUntil([&] { return host.seen.saw("joined"); }));

  Peer& guest = connect(1, "guest");
  guest.client.setKeepAliveSeconds(20);
  ASSERT_TRUE(guest.client.joinRoom("CB1"));
  ASSERT_TRUE(pumpUntil([&] { return guest.seen.saw("joined"); })) << guest.seen.lastError.message;
  EXPECT_EQ(guest.seen.events, (std::vector<std::string>{"connected", "lobby", "joined"}))
      << "no second greeting, no lost connection";
  EXPECT_EQ(guest.client.localActor(), 2);
  EXPECT_EQ(guest.client.userCount(), 2);
  ASSERT_TRUE(pumpUntil([&] { return guest.client.keepAliveSeconds() == 20; })) << "kept across the redirect";

  ASSERT_TRUE(guest.client.sendRpc(RpcTarget::Others, "hello"));
  ASSERT_TRUE(pumpUntil([&] { return !host.seen.calls.empty(); }));
  EXPECT_EQ(host.seen.calls[0].senderActor, 2);
  ASSERT_TRUE(host.client.sendRpc(RpcTarget::Others, "welcome"));
  ASSERT_TRUE(pumpUntil([&] { return !guest.seen.calls.empty(); }));
  EXPECT_EQ(guest.seen.callNames(), (std::vector<std::string>{"welcome"}));

  ASSERT_TRUE(guest.client.leaveRoom());
  ASSERT_TRUE(pumpUntil([&] { return guest.seen.saw("leftRoom"); }));
  EXPECT_TRUE(guest.client.inLobby()) << "in the lobby of the room's node";
}

// The room's node gives redirected users an address where every connection is dropped at once.
TEST_F(RoomClientRedirectTest, ARoomsNodeThatCannotBeReachedIsTriedAFewTimesThenTheSeatComesBack) {
  boost::asio::ip::tcp::acceptor dropper(mIo, {boost::asio::ip::make_address("127.0.0.1"), 0});
  int attempts = 0;
  std::function<void()> drop = [&] {
    dropper.async_accept([&](boost::system::error_code ec, boost::asio::ip::tcp::socket) {
      if (ec) return;
      ++attempts;  // the socket closes as it goes out of scope
      drop();
    });
  };
  drop();
  const std::string unreachable =
      "ws://127.0.0.1:" + std::to_string(dropper.local_endpoint().port()) + "/rooms";
  ASSERT_NO_FATAL_FAILURE(startNodes(
      {{"home", {"--node-url", unreachable, "--node-ttl", "1"}}, {"lobby", {"--ticket-seconds", "30"}}}));
  const int home = 0, lobby = 1;

  Peer& host = connect(home, "host");
  RoomOptions options;
  options.maxUsers = 2;
  ASSERT_TRUE(host.client.createRoom("far", options));
  ASSERT_TRUE(pumpUntil([&] { return host.seen.saw("joined"); }));

  Peer& guest = connect(lobby, "guest");
  ASSERT_TRUE(guest.client.joinRoom("far"));
  ASSERT_TRUE(pumpUntil([&] { return guest.seen.saw("disconnected:connection lost"); }));
  EXPECT_EQ(guest.seen.events, (std::vector<std::string>{"connected", "lobby", "lost:connection lost",
                                                         "disconnected:connection lost"}));
  EXPECT_NE(guest.seen.lastDisconnect.reason.find("the room's node cannot be reached"), std::string::npos)
      << guest.seen.lastDisconnect.reason;
  EXPECT_EQ(attempts, 3) << "a bounded retry";

  // The client closed the connection it was redirected on as it gave up: the seat is back long before the
  // ticket's 30 s.
  Peer& late = connect(home, "late");
  for (int tries = 0; tries < 20 && !late.seen.saw("joined"); ++tries) {
    const int refusals = late.seen.count("joinFailed:ROOM_FULL");
    ASSERT_TRUE(late.client.joinRoom("far"));
    ASSERT_TRUE(pumpUntil([&] {
      return late.seen.saw("joined") || late.seen.count("joinFailed:ROOM_FULL") > refusals;
    })) << late.seen.events.back();
    if (!late.seen.saw("joined")) pumpUntil([] { return false; }, 50ms);
  }
  ASSERT_TRUE(late.seen.saw("joined"));
  EXPECT_EQ(late.client.userCount(), 2);
}

}  // namespace
}  // namespace rummy::platform
