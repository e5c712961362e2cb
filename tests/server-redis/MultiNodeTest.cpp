// Three rummy-server nodes sharing one real redis-server: matchmaking across nodes, joins by name through
// another node, the room list paged through every node, the room's order for a redirected user, a node
// killed outright, Redis going away and coming back, the last seat fought over from every node, and the
// seats that unclaimed redirects hold: per connection, after its close, and per address.

#include "RoomLimits.h"
#include "RoomTestClient.h"
#include "platform-services/TempFolder.h"
#include "support/RedisProcess.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace rummy::test {
namespace {

using namespace std::chrono_literals;
using namespace roomprotocol;
using rooms::ClientOp;
using rooms::ServerOp;
using testing::RedisProcess;
using testing::ServerProcess;

constexpr std::uint8_t OPEN = rooms::room_flag::OPEN;
constexpr std::uint8_t OPEN_VISIBLE = rooms::room_flag::OPEN | rooms::room_flag::VISIBLE;

// The port of "ws://127.0.0.1:PORT/rooms".
unsigned short portOf(const std::string& url) {
  const auto colon = url.rfind(':');
  return static_cast<unsigned short>(std::stoi(url.substr(colon + 1, url.find('/', colon) - colon - 1)));
}

class MultiNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mRedis.error().empty()) << mRedis.error();
    std::vector<std::pair<std::vector<std::string>, std::filesystem::path>> launches;
    for (const std::string name : {"node0", "node1", "node2"})
      launches.push_back(
          {{"--redis", mRedis.url(), "--node-ttl", "1", "--ticket-seconds", "5", "--redis-timeout-ms", "300",
            "--threads", "2", "--data", (mFolder.path() / name).string()},
           mFolder.path() / (name + ".log")});
    mNodes = ServerProcess::startTogether(RUMMY_SERVER_PATH, launches);
    for (const auto& node : mNodes) ASSERT_TRUE(node->error().empty()) << node->error();
    std::this_thread::sleep_for(100ms);  // their first heartbeats
  }

  void TearDown() override {
    // Side by side: a node still closing sessions does not hold up the others' shutdown.
    for (const auto& node : mNodes) node->requestStop();
    for (const auto& node : mNodes) node->stop();
    if (!HasFailure()) return;
    for (std::size_t i = 0; i < mNodes.size(); ++i) std::cerr << "node" << i << ":\n" << mNodes[i]->log();
  }

  std::unique_ptr<RoomTestClient> user(int node, const std::string& nickname) {
    auto client = std::make_unique<RoomTestClient>(mNodes[node]->port());
    client->hello("v4.0", nickname);
    return client;
  }

  // The answer to a join: JOINED, or ERROR; a REDIRECT is followed to the room's node with the ticket, and
  // `client` is then the connection there. The redirected connection closes once the claim is answered.
  Frame answer(std::unique_ptr<RoomTestClient>& client, const std::string& nickname) {
    auto frame = client->next();
    if (!frame) return {};
    if (frame->op != static_cast<std::uint8_t>(ServerOp::REDIRECT)) return *frame;
    auto redirect = frame->as<RedirectFrame>();
    auto claimer = std::make_unique<RoomTestClient>(portOf(redirect.url));
    claimer->hello("v4.0", nickname);
    claimer->send(ClaimSeatFrame{redirect.ticket});
    Frame claimed = claimer->next().value_or(Frame{});
    client->close();
    client = std::move(claimer);
    return claimed;
  }

  // Joins `name` through `node` until JOINED, at most `attempts` times 50 ms apart; the attempts it took.
  int attemptsToJoin(int node, const std::string& name, int attempts) {
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      auto guest = user(node, "guest");
      guest->send(JoinRoomFrame{name});
      if (answer(guest, "guest").op == static_cast<std::uint8_t>(ServerOp::JOINED)) return attempt;
      std::this_thread::sleep_for(50ms);
    }
    return attempts + 1;
  }

  JoinedRoom joined(std::unique_ptr<RoomTestClient>& client, const std::string& nickname) {
    Frame frame = answer(client, nickname);
    EXPECT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::JOINED)) << opcodeName(frame.op);
    return frame.op == static_cast<std::uint8_t>(ServerOp::JOINED) ? RoomTestClient::parseJoined(frame)
                                                                   : JoinedRoom{};
  }

  std::vector<std::string> listed(int node) {
    auto client = user(node, "lister");
    client->send(ListRoomsFrame{});
    std::vector<std::string> names;
    for (const auto& room : client->expect(ServerOp::ROOM_LIST).as<RoomListFrame>().rooms)
      names.push_back(room.name);
    return names;
  }

  platform::testing::TempFolder mFolder;
  RedisProcess mRedis;
  std::vector<std::unique_ptr<ServerProcess>> mNodes;
};

TEST_F(MultiNodeTest, UsersOfEveryNodeAreMatchedIntoTheSameRoomsByRandomJoin) {
  const rooms::Properties filter{{"RUMMY", "4"}};
  std::vector<std::unique_ptr<RoomTestClient>> users;
  std::map<std::string, unsigned> seated;  // room name -> users seen in the last JOINED
  for (int i = 0; i < 12; ++i) {
    const std::string nickname = "u" + std::to_string(i);
    auto client = user(i % 3, nickname);
    client->send(JoinRandomRoomFrame{4, filter});
    Frame frame = answer(client, nickname);
    if (frame.op == static_cast<std::uint8_t>(ServerOp::ERROR)) {
      ASSERT_EQ(frame.as<ErrorFrame>().code, static_cast<std::uint16_t>(ErrorCode::NO_MATCH));
      client->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, "room" + std::to_string(i),
                                               {4, OPEN_VISIBLE, filter, {"RUMMY"}}));
      frame = answer(client, nickname);
    }
    ASSERT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::JOINED)) << nickname;
    auto room = RoomTestClient::parseJoined(frame);
    seated[room.name] = static_cast<unsigned>(room.actors.size());
    users.push_back(std::move(client));
  }
  // Four users from three nodes in each of three rooms, each room created by the first who found none.
  EXPECT_EQ(seated, (std::map<std::string, unsigned>{{"room0", 4}, {"room4", 4}, {"room8", 4}}));
}

TEST_F(MultiNodeTest, APrivateRoomCreatedOnOneNodeIsJoinedByCodeThroughAnother) {
  auto host = user(0, "host");
  host->create("48213", {4, OPEN, {}, {}});
  auto guest = user(2, "guest");
  guest->send(JoinRoomFrame{"48213"});
  auto room = joined(guest, "guest");
  EXPECT_EQ(room.name, "48213");
  EXPECT_EQ(room.actors, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(host->expect(ServerOp::USER_JOINED).as<UserJoinedFrame>().user.nickname, "guest");
  EXPECT_TRUE(listed(1).empty()) << "a hidden room is not listed on any node";
  auto stranger = user(1, "stranger");
  stranger->send(JoinRoomFrame{"48214"});
  EXPECT_EQ(stranger->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_NOT_FOUND);
}

// A list of several pages, each read through another node, holds every visible room once in creation
// order, while between the pages rooms end, hide and start. A node's own requests reach Redis in order, so
// a change made on a node shows in the pages read through it afterwards.
TEST_F(MultiNodeTest, TheRoomListIsReadWholePageByPageThroughAnyNode) {
  const std::string filler(480, 'x');  // some 500 bytes per entry: a page holds some thirty rooms
  std::vector<std::unique_ptr<RoomTestClient>> hosts;
  std::vector<std::string> expected;
  for (int i = 0; i < 96; ++i) {
    const std::string name = "list" + std::to_string(i);
    hosts.push_back(user(i % 3, "h" + std::to_string(i)));
    const bool visible = i % 7 != 6;
    hosts.back()->create(name, {4, visible ? OPEN_VISIBLE : OPEN, {{"p", filler}}, {"p"}});
    if (visible) expected.push_back(name);
  }
  std::vector<std::string> names;
  std::uint32_t cursor = 0;
  int pages = 0;
  while (pages < 10) {
    auto lister = user(pages++ % 3, "lister");
    lister->send(ListRoomsFrame{cursor});
    const auto page = lister->expect(ServerOp::ROOM_LIST).as<RoomListFrame>();
    ASSERT_FALSE(page.rooms.empty());
    for (const auto& room : page.rooms) {
      EXPECT_EQ(room.lobbyProperties, (PropertyList{{"p", filler}}));
      names.push_back(room.name);
    }
    if (pages == 1) {
      // Before the page read through node 1: the page's last room and a later one of node 1 end, another
      // of node 1 hides, and a new room starts on node 2.
      hosts[std::stoul(names.back().substr(4))]->close();
      hosts[40]->send(LeaveRoomFrame{});
      hosts[40]->expect(ServerOp::LEFT);
      hosts[49]->send(SetRoomStateFrame{rooms::room_flag::VISIBLE, 0});
      hosts[49]->expect(ServerOp::ROOM_STATE);
      hosts.push_back(user(2, "late"));
      hosts.back()->create("late", {4, OPEN_VISIBLE, {{"p", filler}}, {"p"}});
      std::erase(expected, "list40");
      std::erase(expected, "list49");
      expected.push_back("late");
    }
    cursor = page.next;
    if (cursor == 0) break;
  }
  EXPECT_GE(pages, 3);
  EXPECT_EQ(names, expected);
}

TEST_F(MultiNodeTest, ARedirectedUserSeesTheRoomsCallsInTheSameOrderAsTheOthers) {
  std::vector<std::unique_ptr<RoomTestClient>> users;
  users.push_back(user(0, "a"));
  users.back()->create("order", {4, OPEN_VISIBLE, {}, {}});
  for (int node : {0, 1, 2}) {
    users.push_back(user(node, "n" + std::to_string(node)));
    users.back()->send(JoinRoomFrame{"order"});
    joined(users.back(), "n" + std::to_string(node));
  }
  // Drain the joins the earlier users saw.
  for (std::size_t i = 0; i < users.size(); ++i)
    for (std::size_t later = i + 1; later < users.size(); ++later) users[i]->expect(ServerOp::USER_JOINED);
  // Every user sends calls to all via the server at once; each must see the one order of the room.
  constexpr int CALLS = 25;
  for (int call = 0; call < CALLS; ++call)
    for (std::size_t i = 0; i < users.size(); ++i)
      users[i]->rpc(static_cast<std::uint8_t>(RpcTarget::ALL_VIA_SERVER), "move", std::to_string(call));
  std::vector<std::vector<std::string>> seen(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    for (std::size_t n = 0; n < CALLS * users.size(); ++n) {
      auto event = users[i]->expectRpc();
      seen[i].push_back(std::to_string(event.sender) + ":" + event.args);
    }
  }
  for (std::size_t i = 1; i < users.size(); ++i) EXPECT_EQ(seen[i], seen[0]) << "user " << i;
}

TEST_F(MultiNodeTest, TheRoomsOfANodeKilledOutrightLeaveTheLobbyWithinTheNodeLifetime) {
  auto host = user(0, "host");
  host->create("doomed", {4, OPEN_VISIBLE, {}, {}});
  auto other = user(1, "other");
  other->create("survivor", {4, OPEN_VISIBLE, {}, {}});
  ASSERT_EQ(listed(2), (std::vector<std::string>{"doomed", "survivor"}));
  mNodes[0]->kill();
  const auto killed = std::chrono::steady_clock::now();
  std::vector<std::string> rooms;
  while (std::chrono::steady_clock::now() - killed < 5s) {
    rooms = listed(2);
    if (rooms.size() == 1) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(rooms, (std::vector<std::string>{"survivor"}));
  // A lifetime of 1 s, and a sweep every third of it.
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 1800ms);
  auto late = user(2, "late");
  late->send(JoinRoomFrame{"survivor"});
  EXPECT_EQ(joined(late, "late").actors.size(), 2u) << "the other nodes carry on";
}

TEST_F(MultiNodeTest, WhileRedisIsAwayRunningRoomsCarryOnAndJoinsAreRefusedUntilItIsBack) {
  auto host = user(0, "host");
  host->create("running", {4, OPEN_VISIBLE, {}, {}});
  auto guest = user(1, "guest");
  guest->send(JoinRoomFrame{"running"});
  joined(guest, "guest");
  host->expect(ServerOp::USER_JOINED);

  mRedis.stop();
  host->rpc(static_cast<std::uint8_t>(RpcTarget::OTHERS), "ping", "1");
  EXPECT_EQ(guest->expectRpc().args, "1") << "the room relays without Redis";
  auto newcomer = user(2, "newcomer");
  newcomer->send(JoinRoomFrame{"running"});
  EXPECT_EQ(newcomer->expectError(ClientOp::JOIN_ROOM), ErrorCode::SERVICE_UNAVAILABLE);
  newcomer->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, "fresh", {}));
  EXPECT_EQ(newcomer->expectError(ClientOp::CREATE_ROOM), ErrorCode::SERVICE_UNAVAILABLE);
  guest->rpc(static_cast<std::uint8_t>(RpcTarget::OTHERS), "pong", "2");
  EXPECT_EQ(host->expectRpc().args, "2");

  ASSERT_TRUE(mRedis.start()) << mRedis.error();
  Frame frame;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    newcomer->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, "fresh", {}));
    frame = newcomer->next().value_or(Frame{});
    if (frame.op != static_cast<std::uint8_t>(ServerOp::ERROR)) break;
    EXPECT_EQ(frame.as<ErrorFrame>().code, static_cast<std::uint16_t>(ErrorCode::SERVICE_UNAVAILABLE));
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::JOINED)) << "accepted once Redis is back";
  // Redis came back empty: the running room is filed again by its node, with its two seats taken, once that
  // node has its own link back (which may be after the newcomer's node has).
  bool filedAgain = false;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       !filedAgain && std::chrono::steady_clock::now() < deadline;) {
    const auto rooms = listed(2);
    filedAgain = std::find(rooms.begin(), rooms.end(), "running") != rooms.end();
    if (!filedAgain) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(filedAgain);
  auto late = user(2, "late");
  late->send(JoinRoomFrame{"running"});
  EXPECT_EQ(joined(late, "late").actors, (std::vector<std::uint32_t>{1, 2, 3}));
  auto rival = user(1, "rival");
  rival->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, "running", {}));
  EXPECT_EQ(rival->expectError(ClientOp::CREATE_ROOM), ErrorCode::ROOM_EXISTS);
}

TEST_F(MultiNodeTest, AConnectionThatNeverClaimsItsRedirectsHoldsOneSeatNotOnePerJoin) {
  constexpr int ROOMS = 4;
  std::vector<std::unique_ptr<RoomTestClient>> hosts;
  for (int i = 0; i < ROOMS; ++i) {
    hosts.push_back(user(0, "host"));
    hosts.back()->create("pair" + std::to_string(i), {2, OPEN_VISIBLE, {}, {}});
  }
  auto hoarder = user(1, "hoarder");
  for (int i = 0; i < ROOMS; ++i) {
    hoarder->send(JoinRoomFrame{"pair" + std::to_string(i)});
    ASSERT_EQ(hoarder->next().value_or(Frame{}).op, static_cast<std::uint8_t>(ServerOp::REDIRECT)) << i;
  }
  // Every room but the last redirect's has its second seat free again, long before a ticket's lifetime.
  for (int i = 0; i + 1 < ROOMS; ++i) EXPECT_LE(attemptsToJoin(2, "pair" + std::to_string(i), 10), 10) << i;
}

// The seat waits for a redirected user as long as the connection it was redirected on stays; the ticket's
// lifetime (5 s here) is only for a node that cannot tell.
TEST_F(MultiNodeTest, ARedirectedConnectionThatClosesBeforeItsClaimGivesTheSeatBackAtOnce) {
  auto host = user(0, "host");
  host->create("pair", {2, OPEN_VISIBLE, {}, {}});
  auto deserter = user(1, "deserter");
  deserter->send(JoinRoomFrame{"pair"});
  ASSERT_EQ(deserter->next().value_or(Frame{}).op, static_cast<std::uint8_t>(ServerOp::REDIRECT));
  auto rival = user(2, "rival");
  rival->send(JoinRoomFrame{"pair"});
  EXPECT_EQ(rival->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_FULL) << "held while it is open";
  const auto closed = std::chrono::steady_clock::now();
  deserter->close();
  const int attempts = attemptsToJoin(2, "pair", 20);
  EXPECT_LE(attempts, 20) << "still held a second after the close";
  RecordProperty("seat_back_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - closed)
                                                      .count()));
}

// Users behind one address (a hoarder's many connections here) hold at most a quarter of the per-address
// session cap (64 by default) in unclaimed redirects, counted over every node they ask on.
TEST_F(MultiNodeTest, OneAddressHoldsABoundedNumberOfUnclaimedRedirectsOverEveryNode) {
  const unsigned bound = rooms::RoomLimits{}.maxUnclaimedRedirectsPerAddress();
  constexpr int HOARDERS = 24;  // twelve connections on each of nodes 1 and 2
  constexpr int SEATS = 4;      // free in each room of node 0
  std::vector<std::unique_ptr<RoomTestClient>> hosts;
  for (int i = 0; i < HOARDERS / SEATS; ++i) {
    hosts.push_back(user(0, "host"));
    hosts.back()->create("t" + std::to_string(i), {SEATS + 1, OPEN_VISIBLE, {}, {}});
  }
  std::vector<std::unique_ptr<RoomTestClient>> hoarders;
  std::vector<std::size_t> refused;
  unsigned held = 0;
  for (int i = 0; i < HOARDERS; ++i) {
    hoarders.push_back(user(1 + i % 2, "hoarder"));
    hoarders.back()->send(JoinRoomFrame{"t" + std::to_string(i / SEATS)});
    const Frame frame = hoarders.back()->next().value_or(Frame{});
    if (frame.op == static_cast<std::uint8_t>(ServerOp::REDIRECT)) {
      ++held;
      continue;
    }
    ASSERT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::ERROR)) << opcodeName(frame.op);
    const auto error = frame.as<ErrorFrame>();
    EXPECT_EQ(error.code, static_cast<std::uint16_t>(ErrorCode::TOO_MANY_REDIRECTS)) << error.message;
    EXPECT_NE(error.message.find("claim one first"), std::string::npos) << error.message;
    refused.push_back(hoarders.size() - 1);
  }
  RecordProperty("redirects_held", static_cast<int>(held));
  EXPECT_EQ(held, bound) << "of " << HOARDERS << " joins from one address over two nodes";
  ASSERT_FALSE(refused.empty());

  // A hoarder that goes gives its place back to the next user of the address.
  hoarders.front()->close();
  auto& next = hoarders[refused.front()];
  Frame frame;
  for (int attempt = 0; attempt < 20; ++attempt) {
    next->send(JoinRoomFrame{"t" + std::to_string(refused.front() / SEATS)});
    frame = next->next().value_or(Frame{});
    if (frame.op == static_cast<std::uint8_t>(ServerOp::REDIRECT)) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::REDIRECT)) << opcodeName(frame.op);
}

TEST_F(MultiNodeTest, TheLastSeatOfARoomGoesToExactlyOneOfThreeNodesAskingAtOnce) {
  for (int round = 0; round < 5; ++round) {
    const std::string name = "last" + std::to_string(round);
    auto host = user(round % 3, "host");
    host->create(name, {2, OPEN_VISIBLE, {}, {}});
    std::vector<std::unique_ptr<RoomTestClient>> rivals;
    for (int node = 0; node < 3; ++node) rivals.push_back(user(node, "rival" + std::to_string(node)));
    for (auto& rival : rivals) rival->send(JoinRoomFrame{name});
    int seated = 0;
    for (int node = 0; node < 3; ++node) {
      Frame frame = answer(rivals[node], "rival" + std::to_string(node));
      if (frame.op == static_cast<std::uint8_t>(ServerOp::JOINED)) {
        ++seated;
      } else {
        ASSERT_EQ(frame.op, static_cast<std::uint8_t>(ServerOp::ERROR));
        EXPECT_EQ(frame.as<ErrorFrame>().code, static_cast<std::uint16_t>(ErrorCode::ROOM_FULL));
      }
    }
    EXPECT_EQ(seated, 1) << name;
  }
}

}  // namespace
}  // namespace rummy::test
