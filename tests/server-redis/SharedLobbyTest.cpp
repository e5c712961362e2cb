// The shared lobby's scripts against a real redis-server, with several lobbies in one process standing for
// several nodes: admission rules, the last seat taken once, oldest-first random join, tickets, the end of
// a room and the sweep of a dead node's rooms.

#include "RedisAddress.h"
#include "RedisClient.h"
#include "SharedLobby.h"
#include "support/RedisProcess.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace rummy::lobby {
namespace {

using namespace std::chrono_literals;
using Outcome = SharedAdmission::Outcome;

// Checks the lobby's admissions, tickets, releases, paging and sweep through several nodes, each a
// RedisClient with a SharedLobby on top, all on one io_context served by three threads. The
// fixture's helpers take a node's index and turn its callback into a blocking result through this
// function, which is meant for test threads because it holds up its caller. Since a helper returns
// only after the answer, consecutive calls take effect in the order written, even through
// different nodes. setState() reports nothing back, so a listing through the same node follows it
// as a barrier.
template <class Value, class Start>
Value await(Start start) {
  // A promise cannot be copied; holding it through a shared_ptr keeps the callback copyable.
  auto promise = std::make_shared<std::promise<Value>>();
  auto future = promise->get_future();
  start([promise](Value value) { promise->set_value(std::move(value)); });
  EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
  return future.get();
}

class SharedLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mRedis.error().empty()) << mRedis.error();
    // The threads start before there is anything to do; the work guard keeps their run() calls
    // from returning.
    for (int i = 0; i < 3; ++i) mThreads.emplace_back([this] { mContext.run(); });
    for (const char* node : {"node-a", "node-b", "node-c"}) addNode(node);
  }
  void TearDown() override {
    // Lobbies stop before the clients they send through, and the guard goes before the joins,
    // which would otherwise wait forever. A lobby that a test has already stopped is stopped once
    // more here.
    for (auto& lobby : mLobbies) lobby->stop();
    for (auto& client : mClients) client->stop();
    mWork.reset();
    for (auto& thread : mThreads) thread.join();
  }

  SharedLobby& addNode(const std::string& id, std::chrono::milliseconds ticketLifetime = 30s,
                       unsigned ticketsPerAddress = 16) {
    std::string error;
    auto client = redis::RedisClient::create(mContext, *redis::RedisAddress::parse(mRedis.url(), error));
    client->start();
    for (int i = 0; i < 500 && !client->connected(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(client->connected());
    auto lobby = SharedLobby::create(mContext, client,
                                     {id, "ws://" + id + "/rooms", 600ms, ticketLifetime, ticketsPerAddress});
    lobby->start([this](std::vector<ClaimedSeat> rooms) {
      std::lock_guard lock(mEndedMutex);
      for (auto& room : rooms) mEnded.push_back(room.roomName);
    });
    mClients.push_back(client);
    mLobbies.push_back(lobby);
    // The first heartbeat is on its way; a join towards this node must find it alive.
    std::this_thread::sleep_for(20ms);
    return *lobby;
  }
  SharedLobby& node(int index) { return *mLobbies[index]; }

  static SharedLobby::RoomRequest room(const std::string& name, unsigned maxUsers = 4, std::uint8_t flags = 3,
                                       PropertyList properties = {}) {
    return {"v4.0", name, maxUsers, flags, std::move(properties), 100, ""};
  }
  SharedAdmission admit(int at, SharedLobby::Mode mode, const SharedLobby::RoomRequest& request) {
    return await<SharedAdmission>([&](auto done) { node(at).admit(mode, request, done); });
  }
  SharedAdmission random(int at, unsigned maxUsers, const PropertyList& filter) {
    return await<SharedAdmission>(
        [&](auto done) { node(at).admitRandom("v4.0", "", maxUsers, filter, done); });
  }
  std::optional<ClaimedSeat> claim(int at, const std::string& ticket) {
    return await<std::optional<ClaimedSeat>>(
        [&](auto done) { node(at).claim(ticket, [done](auto seat, bool) { done(std::move(seat)); }); });
  }
  std::optional<bool> release(int at, const std::string& name) {
    return await<std::optional<bool>>([&](auto done) { node(at).release("v4.0", name, done); });
  }
  std::optional<SharedRoomPage> page(int at, std::uint32_t cursor, std::size_t most) {
    return await<std::optional<SharedRoomPage>>(
        [&](auto done) { node(at).list("v4.0", cursor, most, done); });
  }
  std::vector<std::string> listed(int at) {
    std::vector<std::string> names;
    for (const auto& listing : page(at, 0, 100).value_or(SharedRoomPage{}).rooms)
      names.push_back(listing.name);
    return names;
  }

  testing::RedisProcess mRedis;
  // Declared before the guard, clients and lobbies that use it, so it is destroyed after them.
  boost::asio::io_context mContext;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mWork{mContext.get_executor()};
  std::vector<std::thread> mThreads;
  std::vector<std::shared_ptr<redis::RedisClient>> mClients;
  std::vector<std::shared_ptr<SharedLobby>> mLobbies;
  std::mutex mEndedMutex;
  std::vector<std::string> mEnded;
};

using Mode = SharedLobby::Mode;

TEST_F(SharedLobbyTest, AdmissionRulesHoldAcrossNodes) {
  EXPECT_TRUE(admit(0, Mode::Create, room("r1", 2)).created);
  auto taken = admit(1, Mode::Create, room("r1", 2));
  EXPECT_EQ(taken.outcome, Outcome::Refused);
  EXPECT_EQ(taken.error, ErrorCode::ROOM_EXISTS);
  EXPECT_EQ(admit(1, Mode::Join, room("nope")).error, ErrorCode::ROOM_NOT_FOUND);

  auto joined = admit(1, Mode::JoinOrCreate, room("r1"));
  EXPECT_EQ(joined.outcome, Outcome::Redirected) << "the room lives on node A";
  EXPECT_EQ(joined.url, "ws://node-a/rooms");
  EXPECT_FALSE(joined.created);
  EXPECT_EQ(admit(2, Mode::Join, room("r1")).error, ErrorCode::ROOM_FULL) << "the ticket holds the seat";

  admit(0, Mode::Create, room("closed", 4, 2));
  EXPECT_EQ(admit(1, Mode::Join, room("closed")).error, ErrorCode::ROOM_CLOSED);
  EXPECT_EQ(admit(0, Mode::Join, room("r1")).error, ErrorCode::ROOM_FULL);
  // Names of another version, or that differ only past a length, are other rooms.
  EXPECT_TRUE(admit(2, Mode::Create, {"v4.1", "r1", 2, 3, {}, 100, ""}).created);
  EXPECT_TRUE(admit(2, Mode::Create, room("r", 2)).created);
  // The room limit is the home node's.
  EXPECT_EQ(admit(1, Mode::Create, {"v4.0", "x", 2, 3, {}, 0, ""}).error, ErrorCode::TOO_MANY_ROOMS);
}

TEST_F(SharedLobbyTest, TheLastSeatGoesToExactlyOneOfManyConcurrentJoins) {
  for (int round = 0; round < 20; ++round) {
    const std::string name = "last" + std::to_string(round);
    admit(0, Mode::Create, room(name, 2));
    // Each round's joiners come from an address of their own: the redirect each round hands out is held
    // until its ticket runs out, and twenty from one address would pass the per-address bound.
    auto request = room(name);
    request.address = "127.0.0." + std::to_string(round + 1);
    std::vector<std::future<SharedAdmission>> joins;
    for (int i = 0; i < 9; ++i)
      joins.push_back(std::async(std::launch::async, [&, i] { return admit(i % 3, Mode::Join, request); }));
    int seated = 0;
    for (auto& join : joins) {
      auto admission = join.get();
      if (admission.outcome != Outcome::Refused)
        ++seated;
      else
        EXPECT_EQ(admission.error, ErrorCode::ROOM_FULL);
    }
    EXPECT_EQ(seated, 1) << name;
  }
}

TEST_F(SharedLobbyTest, RandomJoinTakesTheOldestOpenVisibleRoomWhosePropertiesMatch) {
  // Open but not visible. It is the oldest room with RUMMY 4, so the searches below must pass it
  // over until setState() shows it.
  admit(0, Mode::Create, room("hidden", 4, 1, {{"RUMMY", "4"}}));
  admit(1, Mode::Create, room("two", 2, 3, {{"RUMMY", "2"}}));
  admit(2, Mode::Create, room("four-a", 4, 3, {{"RUMMY", "4"}, {"BET", "100"}}));
  admit(0, Mode::Create, room("four-b", 4, 3, {{"RUMMY", "4"}, {"BET", "500"}}));
  // A maxUsers of 0 accepts rooms of any size. BET 500 rules out four-a, although it is older.
  EXPECT_EQ(random(1, 0, {{"RUMMY", "4"}, {"BET", "500"}}).url, "ws://node-a/rooms") << "four-b";
  EXPECT_EQ(random(0, 4, {{"RUMMY", "4"}}).url, "ws://node-c/rooms") << "four-a, the oldest match";
  // An empty filter matches any properties, so only the size counts. The ticket takes the last
  // seat of "two", and the same request then finds nothing.
  EXPECT_EQ(random(0, 2, {}).url, "ws://node-b/rooms");
  EXPECT_EQ(random(0, 2, {}).error, ErrorCode::NO_MATCH) << "two is full now";
  EXPECT_EQ(random(0, 3, {}).error, ErrorCode::NO_MATCH);
  EXPECT_EQ(random(0, 0, {{"RUMMY", "3"}}).error, ErrorCode::NO_MATCH);
  // The two flags are open, then visible.
  node(0).setState("v4.0", "hidden", true, true);
  listed(0);  // answered after the change, on the same connection
  // four-a still has free seats and is older than four-b, so without "hidden" the answer would be
  // node C; node A therefore means "hidden".
  EXPECT_EQ(random(1, 0, {{"RUMMY", "4"}}).url, "ws://node-a/rooms") << "hidden, visible now and oldest";
}

TEST_F(SharedLobbyTest, ATicketClaimsItsSeatOnceAndOnlyOnItsHomeNode) {
  admit(0, Mode::Create, room("t", 3));
  auto redirect = admit(1, Mode::Join, room("t"));
  ASSERT_EQ(redirect.outcome, Outcome::Redirected);
  EXPECT_EQ(redirect.ticket.size(), 32u) << "128 random bits";
  // A claim on the wrong node does not use the ticket up: the home node's claim below still
  // succeeds.
  EXPECT_FALSE(claim(2, redirect.ticket)) << "another node holds no seat for it";
  auto seat = claim(0, redirect.ticket);
  ASSERT_TRUE(seat);
  EXPECT_EQ(seat->roomName, "t");
  EXPECT_FALSE(claim(0, redirect.ticket)) << "used";
  // The right length, but never handed out.
  EXPECT_FALSE(claim(0, "0123456789abcdef0123456789abcdef"));
}

TEST_F(SharedLobbyTest, AnUnclaimedTicketGivesItsSeatBackAndTheLastReleaseEndsTheRoom) {
  // Tickets handed out by node D last 100 ms; node A, the home, gives their seats back.
  addNode("node-d", 100ms);
  admit(0, Mode::Create, room("short", 2));
  // The node that issues the ticket sets its lifetime: node D's 100 ms applies, not the home's 30
  // s.
  auto redirect = admit(3, Mode::Join, room("short"));
  ASSERT_EQ(redirect.outcome, Outcome::Redirected);
  EXPECT_EQ(admit(1, Mode::Join, room("short")).error, ErrorCode::ROOM_FULL);
  // Node A's upkeep runs every 200 ms: the seat is back within that.
  std::this_thread::sleep_for(450ms);
  EXPECT_FALSE(claim(0, redirect.ticket)) << "expired";
  // This ticket comes from node B and lasts 30 s, so "short" is full again and still listed at the
  // end.
  EXPECT_EQ(admit(1, Mode::Join, room("short")).outcome, Outcome::Redirected);

  admit(0, Mode::Create, room("ends", 2));
  // The creator held the only taken seat, so releasing it ends the room.
  EXPECT_EQ(release(0, "ends"), std::optional<bool>(true));
  EXPECT_EQ(admit(1, Mode::Join, room("ends")).error, ErrorCode::ROOM_NOT_FOUND);
  admit(0, Mode::Create, room("kept", 3));
  auto coming = admit(1, Mode::Join, room("kept"));
  // The creator's seat is returned, but the unclaimed ticket holds another, so the room has to
  // survive until the guest arrives.
  EXPECT_EQ(release(0, "kept"), std::optional<bool>(false)) << "a join is on its way";
  EXPECT_TRUE(claim(0, coming.ticket));
  EXPECT_EQ(listed(2), (std::vector<std::string>{"short", "kept"}));
}

// Nodes D and E stand for the nodes one address asks on; every room lives on node A.
TEST_F(SharedLobbyTest, AnAddressHoldsAtMostItsBoundOfUnclaimedTicketsOverEveryNode) {
  constexpr unsigned BOUND = 3;
  const int d = 3, e = 4;
  addNode("node-d", 30s, BOUND);
  addNode("node-e", 30s, BOUND);
  ASSERT_TRUE(admit(0, Mode::Create, room("big", 16)).created);
  auto join = [&](int at, const std::string& address, const std::string& name = "big") {
    auto request = room(name);
    request.address = address;
    return admit(at, Mode::Join, request);
  };
  const std::string hoarder = "198.51.100.7";
  std::vector<std::string> tickets;
  for (unsigned i = 0; i < BOUND; ++i) {
    auto redirected = join(i % 2 == 0 ? d : e, hoarder);
    ASSERT_EQ(redirected.outcome, Outcome::Redirected) << i;
    tickets.push_back(redirected.ticket);
  }
  for (int at : {d, e}) {
    auto refused = join(at, hoarder);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_EQ(refused.error, ErrorCode::TOO_MANY_REDIRECTS) << "node " << at;
  }
  auto randomly =
      await<SharedAdmission>([&](auto done) { node(d).admitRandom("v4.0", hoarder, 16, {}, done); });
  EXPECT_EQ(randomly.error, ErrorCode::TOO_MANY_REDIRECTS) << "a random join counts the same";
  EXPECT_EQ(join(d, "198.51.100.8").outcome, Outcome::Redirected) << "another address is not held back";
  ASSERT_TRUE(admit(d, Mode::Create, room("local", 16)).created);
  EXPECT_EQ(join(d, hoarder, "local").outcome, Outcome::Seated) << "a seat on the asking node is no redirect";

  // A claimed ticket and a withdrawn one each give their place back.
  ASSERT_TRUE(claim(0, tickets[0]));
  EXPECT_EQ(join(e, hoarder).outcome, Outcome::Redirected);
  EXPECT_EQ(join(e, hoarder).error, ErrorCode::TOO_MANY_REDIRECTS);
  node(d).withdraw("node-a", tickets[1]);  // ahead of the next request on the same link
  EXPECT_EQ(join(d, hoarder).outcome, Outcome::Redirected);
  EXPECT_EQ(join(d, hoarder).error, ErrorCode::TOO_MANY_REDIRECTS);

  // So does a ticket that runs out, before the room's node has given its seat back.
  addNode("node-f", 200ms, BOUND);
  const std::string other = "203.0.113.9";
  for (unsigned i = 0; i < BOUND; ++i) ASSERT_EQ(join(5, other).outcome, Outcome::Redirected) << i;
  EXPECT_EQ(join(5, other).error, ErrorCode::TOO_MANY_REDIRECTS);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(join(5, other).outcome, Outcome::Redirected);
}

TEST_F(SharedLobbyTest, ADeadNodesRoomsLeaveTheLobbyWithinItsLifetime) {
  admit(0, Mode::Create, room("a1"));
  admit(0, Mode::Create, room("a2"));
  admit(1, Mode::Create, room("b1"));
  ASSERT_EQ(listed(2).size(), 3u);
  // Only the lobby stops; its Redis client stays connected, so it is the missing heartbeat that
  // marks the node as dead.
  node(0).stop();  // no more heartbeats: node A is dead
  const auto stopped = std::chrono::steady_clock::now();
  while (listed(2).size() != 1 && std::chrono::steady_clock::now() - stopped < 3s)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(listed(2), (std::vector<std::string>{"b1"}));
  // The 600 ms lifetime, one upkeep interval of 200 ms and 300 ms of slack.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 600ms + 200ms + 300ms);
  EXPECT_EQ(admit(1, Mode::Join, room("a1")).error, ErrorCode::ROOM_NOT_FOUND);
  EXPECT_TRUE(admit(1, Mode::Create, room("a1")).created) << "the name is free again";
}

// Pages of the shared list follow each other by cursor from any node, in creation order, while rooms are
// made, hidden and removed between them; a cursor from before the lobby's newest room lists from the start.
TEST_F(SharedLobbyTest, TheRoomListIsPagedByCursorInCreationOrderFromAnyNode) {
  std::vector<std::string> expected;
  for (int i = 0; i < 25; ++i) {
    const std::string name = "p" + std::to_string(i);
    // The hidden ones are p3, p7, p11, p15, p19 and p23, which leaves 19 names to expect.
    admit(i % 3, Mode::Create, room(name, 4, i % 4 == 3 ? 1 : 3));  // every fourth one hidden
    if (i % 4 != 3) expected.push_back(name);
  }
  std::vector<std::string> names;
  std::uint32_t cursor = 0;
  // Each page is read through the next node; the bound of 100 names ends the loop should the
  // cursor fail to advance.
  for (int at = 0; names.size() < 100; at = (at + 1) % 3) {
    auto got = page(at, cursor, 4);
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->rooms.empty());
    EXPECT_LE(got->rooms.size(), 4u);
    for (const auto& room : got->rooms) names.push_back(room.name);
    // True once, after the first page: p0, p1, p2 and p4.
    if (names.size() == 4) {
      // Between pages: the page's last room ends, one further on is hidden, a new one is made.
      ASSERT_EQ(release(0, "p4"), std::optional<bool>(true));
      node(2).setState("v4.0", "p9", true, false);
      listed(2);  // answered after the change, on the same connection
      admit(1, Mode::Create, room("late"));
      // p9 had not been read yet, so it must be missing, while "late" comes last as the newest.
      // The total stays 19, read in five pages of at most four.
      std::erase(expected, "p9");
      expected.push_back("late");
    }
    if (!got->more) break;
    // The sequence of the last room read; the next page starts after it.
    cursor = static_cast<std::uint32_t>(got->rooms.back().sequence);
  }
  EXPECT_EQ(names, expected);
  // Far above any sequence reached here, so the lobby cannot have handed it out.
  EXPECT_EQ(page(1, 0xfffffff0u, 4)->rooms.front().name, "p0") << "a cursor never given lists from the start";
}

}  // namespace
}  // namespace rummy::lobby
