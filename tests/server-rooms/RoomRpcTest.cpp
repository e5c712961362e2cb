// Remote calls: targets, the sender's stamp, opaque arguments, cached calls, one order for everyone under
// concurrent senders, and abrupt disconnects in the middle of a frame.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ClientOp;
using rooms::ErrorCode;
using namespace roomprotocol;
using rooms::RpcTarget;
using rooms::ServerOp;

constexpr std::uint8_t ALL = static_cast<std::uint8_t>(RpcTarget::ALL);
constexpr std::uint8_t OTHERS = static_cast<std::uint8_t>(RpcTarget::OTHERS);
constexpr std::uint8_t MASTER = static_cast<std::uint8_t>(RpcTarget::MASTER);
constexpr std::uint8_t VIA_SERVER = static_cast<std::uint8_t>(RpcTarget::ALL_VIA_SERVER);

struct Table {
  std::vector<std::unique_ptr<RoomTestClient>> users;  // users[i] has actor number i + 1; users[0] is master
};

Table seat(TestServer& server, int count, const RoomOptionsForTest& options = {}) {
  Table table;
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<RoomTestClient>(server.port());
    client->hello("v4.0", "seat" + std::to_string(i + 1));
    if (i == 0) {
      client->create("table", options);
    } else {
      client->join("table");
    }
    for (auto& earlier : table.users) earlier->expect(ServerOp::USER_JOINED);
    table.users.push_back(std::move(client));
  }
  return table;
}

TEST(RoomRpc, TargetsReachTheRightUsersStampedWithTheSender) {
  TestServer server;
  Table table = seat(server, 3);
  auto& a = *table.users[0];
  auto& b = *table.users[1];
  auto& c = *table.users[2];
  // Arguments are opaque bytes, frames lookalikes and NULs included.
  const std::string args("\x84\x00\x01\x90\x00garbage\xff", 12);

  struct Case {
    RoomTestClient* sender;
    std::uint8_t target;
    std::vector<RoomTestClient*> receivers;
    std::uint32_t stamp;
  };
  const std::vector<Case> cases = {
      {&b, ALL, {&a, &c}, 2},     // "all": the sender runs it locally itself
      {&b, OTHERS, {&a, &c}, 2},  //
      {&b, MASTER, {&a}, 2},      //
      {&a, MASTER, {}, 1},        // the master's call to the master runs locally only
      {&c, VIA_SERVER, {&a, &b, &c}, 3},
  };
  for (const Case& call : cases) {
    call.sender->rpc(call.target, "setCardIndices", args);
    for (auto* receiver : call.receivers) {
      const RpcEvent event = receiver->expectRpc();
      EXPECT_EQ(event.sender, call.stamp);
      EXPECT_EQ(event.target, call.target);
      EXPECT_EQ(event.name, "setCardIndices");
      EXPECT_EQ(event.args, args);
    }
    for (auto& user : table.users)
      EXPECT_TRUE(user->quiet(std::chrono::milliseconds(50))) << "target " << int(call.target);
  }

  // After a hand-over the master target follows the role.
  a.send(SetMasterFrame{3});
  for (auto& user : table.users) user->expect(ServerOp::MASTER_CHANGED);
  a.rpc(MASTER, "dealACK");
  EXPECT_EQ(c.expectRpc().sender, 1u);
  EXPECT_TRUE(b.quiet());
}

TEST(RoomRpc, CachedCallsReplayToLaterJoinersAndLeaveWithTheirSender) {
  rooms::RoomLimits limits;
  limits.maxCachedRpcs = 2;
  TestServer server(limits);
  RoomOptionsForTest options;
  options.flags |= rooms::room_flag::CLEANUP_CACHE_ON_LEAVE;
  Table table = seat(server, 2, options);
  // The second call is sent once the first has arrived, so the room's order is known.
  table.users[0]->rpc(OTHERS | rooms::RPC_CACHED_BIT, "first");
  EXPECT_EQ(table.users[1]->expectRpc().name, "first");
  table.users[1]->rpc(ALL | rooms::RPC_CACHED_BIT, "second");
  EXPECT_EQ(table.users[0]->expectRpc().name, "second");
  table.users[1]->rpc(ALL | rooms::RPC_CACHED_BIT, "third");
  EXPECT_EQ(table.users[1]->expectError(ClientOp::RPC), ErrorCode::CACHE_FULL);
  EXPECT_TRUE(table.users[0]->quiet()) << "a refused call must not be delivered";
  table.users[0]->rpc(MASTER | rooms::RPC_CACHED_BIT, "toMaster");
  EXPECT_EQ(table.users[0]->expectError(ClientOp::RPC), ErrorCode::BAD_REQUEST);

  RoomTestClient late(server.port());
  late.hello();
  late.join("table");
  EXPECT_EQ(late.expectRpc().name, "first");
  const RpcEvent second = late.expectRpc();
  EXPECT_EQ(second.name, "second");
  EXPECT_EQ(second.sender, 2u);

  table.users[1]->close();
  late.expect(ServerOp::USER_LEFT);
  RoomTestClient later(server.port());
  later.hello();
  later.join("table");
  EXPECT_EQ(later.expectRpc().name, "first");
  EXPECT_TRUE(later.quiet()) << "the leaver's cached call stays behind";
}

// Four users send at once; every user sees the same single order, and each sender's calls in the order sent.
TEST(RoomRpc, ConcurrentSendersAreSeenInOneOrderByEveryone) {
  rooms::RoomLimits limits;
  limits.rateLimit = 0;
  TestServer server(limits, nullptr, 4);
  constexpr int USERS = 4;
  constexpr int CALLS = 250;
  Table table = seat(server, USERS);

  std::vector<std::vector<std::pair<std::uint32_t, int>>> seen(USERS);
  std::vector<std::thread> threads;
  for (int u = 0; u < USERS; ++u) {
    threads.emplace_back([&, u] {
      RoomTestClient& client = *table.users[u];
      for (int i = 0; i < CALLS; ++i) client.rpc(VIA_SERVER, "onCardDroppedByOtherPlayer", std::to_string(i));
      for (int i = 0; i < USERS * CALLS; ++i) {
        auto frame = client.next();
        if (!frame) break;
        const auto event = frame->as<RpcEventFrame>();
        seen[u].emplace_back(event.sender,
                             std::stoi(std::string(event.arguments.begin(), event.arguments.end())));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int u = 0; u < USERS; ++u) {
    ASSERT_EQ(seen[u].size(), static_cast<std::size_t>(USERS * CALLS)) << "user " << u;
    EXPECT_EQ(seen[u], seen[0]) << "user " << u << " saw another order";
  }
  std::map<std::uint32_t, int> nextOf;
  for (const auto& [sender, sequence] : seen[0]) EXPECT_EQ(sequence, nextOf[sender]++) << "sender " << sender;
}

TEST(RoomRpc, AnAbruptDisconnectMidFrameIsALeaveAndTheRoomGoesOn) {
  TestServer server;
  Table table = seat(server, 3);
  // A masked binary frame header announcing 4096 bytes, followed by only a few of them.
  std::string partial = {'\x82', '\xFE', '\x10', '\x00', '\x01', '\x02', '\x03', '\x04', '\x30', '\x00'};
  table.users[1]->abortAfter(partial);
  for (int i : {0, 2}) {
    const auto left = table.users[i]->expect(ServerOp::USER_LEFT).as<UserLeftFrame>();
    EXPECT_EQ(left.actor, 2u);
    EXPECT_EQ(static_cast<rooms::LeaveCause>(left.cause), rooms::LeaveCause::DISCONNECTED);
  }
  table.users[2]->rpc(OTHERS, "setPlayerTurn", "1");
  EXPECT_EQ(table.users[0]->expectRpc().sender, 3u);
  RoomTestClient newcomer(server.port());
  newcomer.hello();
  EXPECT_EQ(newcomer.join("table").self, 4u);
}

}  // namespace
}  // namespace rummy::test
