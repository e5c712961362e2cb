// The game's room client among nodes that share a lobby: a join answered with REDIRECT is followed to the
// room's node and its seat claimed there, and the game sees only its join answered.

#include "../platform-rooms/RoomEventRecorder.h"
#include "platform-services/TempFolder.h"
#include "platform/rooms/RoomClient.h"
#include "support/RedisProcess.h"
#include "support/ServerProcess.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rummy::platform {
namespace {

using namespace std::chrono_literals;

class RoomClientRedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mRedis.error().empty()) << mRedis.error();
    for (const char* name : {"a", "b"}) {
      mNodes.push_back(std::make_unique<rummy::testing::ServerProcess>(
          RUMMY_SERVER_PATH,
          std::vector<std::string>{"--redis", mRedis.url(), "--data", (mFolder.path() / name).string()},
          mFolder.path() / (std::string(name) + ".log")));
      ASSERT_TRUE(mNodes.back()->error().empty()) << mNodes.back()->error();
    }
    std::this_thread::sleep_for(100ms);
  }

  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; !done();) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (mIo.stopped()) mIo.restart();
      mIo.run_for(2ms);
    }
    return true;
  }

  struct Peer {
    explicit Peer(boost::asio::io_context& io) : client(io) { client.setListener(&seen); }
    RoomEventRecorder seen;
    RoomClient client;
  };

  Peer& connect(int node, const std::string& nickname) {
    mPeers.push_back(std::make_unique<Peer>(mIo));
    Peer& peer = *mPeers.back();
    EXPECT_TRUE(peer.client.connect({mNodes[node]->url("/rooms", "ws"), "v4.0", nickname}));
    EXPECT_TRUE(pumpUntil([&] { return peer.seen.saw("lobby"); }));
    return peer;
  }

  boost::asio::io_context mIo;
  testing::TempFolder mFolder;
  rummy::testing::RedisProcess mRedis;
  std::vector<std::unique_ptr<rummy::testing::ServerProcess>> mNodes;
  std::vector<std::unique_ptr<Peer>> mPeers;
};

TEST_F(RoomClientRedirectTest, AJoinThroughAnotherNodeLooksLikeAnyJoinToTheGame) {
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

}  // namespace
}  // namespace rummy::platform
