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

// One member sending as many of the largest cached calls as it may: the room's cache stays within its
// bytes, the member within its share, the others can still cache, and a joiner gets the whole replay and
// stays (it was dropped as a slow consumer when the replay passed the send limit).
TEST(RoomRpc, AMemberFillingTheCacheLocksNobodyOutAndJoinersReadTheWholeReplay) {
  rooms::RoomLimits limits;
  // The byte budgets would only spread the filler's calls over seconds.
  limits.senderBytesPerSecond = 0;
  limits.roomBytesPerSecond = 0;
  TestServer server(limits);
  Table table = seat(server, 2);
  RoomTestClient& filler = *table.users[0];
  RoomTestClient& other = *table.users[1];
  const std::string name = "state";
  // The largest call a frame carries: opcode, target, the name, and the arguments.
  const std::string args(limits.maxFrameBytes - 4 - name.size(), 'x');
  const auto tries = static_cast<unsigned>(limits.maxCachedRpcs);
  for (unsigned i = 0; i < tries; ++i) filler.rpc(OTHERS | rooms::RPC_CACHED_BIT, name, args);
  unsigned kept = 0;
  while (auto frame = other.next(std::chrono::milliseconds(300))) {
    ASSERT_EQ(frame->op, static_cast<std::uint8_t>(ServerOp::RPC_EVENT));
    ++kept;
  }
  unsigned refused = 0;
  while (auto frame = filler.next(std::chrono::milliseconds(100))) {
    ASSERT_EQ(frame->op, static_cast<std::uint8_t>(ServerOp::ERROR));
    ++refused;
  }
  EXPECT_EQ(kept + refused, tries);
  EXPECT_GE(kept, 1u);
  const std::size_t eventBytes = args.size() + name.size() + 8;
  EXPECT_LE(kept * eventBytes, limits.maxCachedRpcBytes / 4) << "over the sender's share of a four-seat room";

  other.rpc(OTHERS | rooms::RPC_CACHED_BIT, "mine", "1");
  EXPECT_EQ(filler.expectRpc().name, "mine") << "the other member is locked out of the cache";

  RoomTestClient late(server.port());
  late.hello();
  late.join("table");
  for (unsigned i = 0; i < kept; ++i) ASSERT_EQ(late.expectRpc().args, args) << "replayed call " << i;
  EXPECT_EQ(late.expectRpc().name, "mine");
  filler.rpc(ALL, "hello");
  EXPECT_EQ(late.expectRpc().name, "hello") << "the joiner was dropped after its replay";
}

// A replay larger than the send limit is written at the joiner's pace: it never counts as slow.
TEST(RoomRpc, AReplayLargerThanTheSendLimitIsNotASlowConsumer) {
  rooms::RoomLimits limits;
  limits.maxFrameBytes = 4096;
  limits.maxQueuedBytes = 32 * 1024;
  TestServer server(limits);
  Table table = seat(server, 2);
  const std::string args(4000, 'y');
  constexpr unsigned CALLS = 15;  // 60 KB, within a sender's share of a four-seat room
  for (unsigned i = 0; i < CALLS; ++i) {
    table.users[0]->rpc(OTHERS | rooms::RPC_CACHED_BIT, "c" + std::to_string(i), args);
    ASSERT_EQ(table.users[1]->expectRpc().name, "c" + std::to_string(i));  // one at a time: nobody is slow
  }
  RoomTestClient late(server.port());
  late.hello();
  late.join("table");
  for (unsigned i = 0; i < CALLS; ++i) ASSERT_EQ(late.expectRpc().name, "c" + std::to_string(i));
  table.users[0]->rpc(ALL, "after");
  EXPECT_EQ(late.expectRpc().name, "after");
  EXPECT_TRUE(late.isOpen());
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
