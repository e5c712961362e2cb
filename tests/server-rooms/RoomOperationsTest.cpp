// Lobby, room operations and their failures, numbering, properties, master hand-over and closing another
// user's connection, against a real server on a free loopback port.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ClientOp;
using rooms::ErrorCode;
using namespace roomprotocol;
using rooms::ServerOp;
namespace room_flag = rooms::room_flag;

// Serves below as room options, as the flags expected back, and as both fields of
// SetRoomStateFrame: the first picks the bits to change, the second gives their new values.
constexpr std::uint8_t OPEN_VISIBLE = room_flag::OPEN | room_flag::VISIBLE;

// The lobby value follows the seat count, so rummyTable(4) gives RUMMY = "4" and a random join for
// 4 seats with that filter fits it. "secret" is a room property left out of the lobby keys, which
// lets a test show that such a property can't be matched.
RoomOptionsForTest rummyTable(unsigned seats) {
  return {seats, OPEN_VISIBLE, {{"RUMMY", std::to_string(seats)}, {"secret", "x"}}, {"RUMMY"}};
}

// The client comes back greeted but in no room. Its version decides which rooms it can meet, so a
// test that wants clients kept apart must pass one. Tests declare the server before the clients,
// so the clients are destroyed first.
std::unique_ptr<RoomTestClient> connect(TestServer& server, const std::string& nickname,
                                        const std::string& version = "v4.0") {
  auto client = std::make_unique<RoomTestClient>(server.port());
  client->hello(version, nickname);
  return client;
}

struct UserLeft {
  std::uint32_t actor;
  rooms::LeaveCause cause;
  rooms::Properties properties;
};

// Copies the notice into plain test types; the cause travels as a number and is cast without a
// range check, so the tests compare it with a named LeaveCause.
UserLeft expectLeft(RoomTestClient& client) {
  const auto received = client.expect(ServerOp::USER_LEFT).as<UserLeftFrame>();
  return {received.actor, static_cast<rooms::LeaveCause>(received.cause), received.lastProperties};
}

// Gives the new master only. A test that also needs the previous one reads the frame itself, as
// the hand-over to oneself does.
std::uint32_t expectMasterChanged(RoomTestClient& client) {
  return client.expect(ServerOp::MASTER_CHANGED).as<MasterChangedFrame>().newMaster;
}

// Many callers ignore the number and call this just to take the join notice off the client's
// queue, so that a later expect or quiet doesn't run into it.
std::uint32_t expectJoinedUser(RoomTestClient& client) {
  return client.expect(ServerOp::USER_JOINED).as<UserJoinedFrame>().user.actor;
}

// Anything other than SET_MASTER goes out as a close request, so pass only SET_MASTER or
// CLOSE_USER.
void sendActorRequest(RoomTestClient& client, ClientOp op, std::uint32_t actor) {
  if (op == ClientOp::SET_MASTER) {
    client.send(SetMasterFrame{actor});
  } else {
    client.send(CloseUserFrame{actor});
  }
}

TEST(RoomLobby, RandomJoinMatchesVersionSizeAndLobbyPropertiesOldestFirst) {
  TestServer server;
  auto older = connect(server, "older");
  auto newer = connect(server, "newer");
  auto other = connect(server, "other-version", "v3.9");
  auto hidden = connect(server, "hidden");
  // create returns once the server has answered, so CBRoom1 is surely older than CBRoom2 even
  // though they come from different connections. The oldest-first checks below rest on that.
  EXPECT_TRUE(older->create("CBRoom1", rummyTable(4)).created);
  newer->create("CBRoom2", rummyTable(4));
  other->create("CBRoom3", rummyTable(4));
  RoomOptionsForTest invisible = rummyTable(4);
  // Open but not visible: only the missing visible bit keeps CBRoom4 out of the list.
  invisible.flags = room_flag::OPEN;
  hidden->create("CBRoom4", invisible);

  // The lobby of v4.0 lists its visible rooms only, oldest first, with the lobby-listed properties.
  auto lister = connect(server, "lister");
  lister->send(ListRoomsFrame{});
  const auto list = lister->expect(ServerOp::ROOM_LIST).as<RoomListFrame>();
  // Each room holds just its creator, hence 1 user of 4. "secret" must not show up, and neither
  // may CBRoom3 of v3.9.
  EXPECT_EQ(list.rooms, (std::vector<WireRoomListing>{{"CBRoom1", 1, 4, OPEN_VISIBLE, {{"RUMMY", "4"}}},
                                                      {"CBRoom2", 1, 4, OPEN_VISIBLE, {{"RUMMY", "4"}}}}));

  // Wrong size, a property that is not lobby-listed, another value: no match.
  struct Case {
    unsigned maxUsers;
    rooms::Properties filter;
  };
  // Each case breaks one condition and keeps the rest right, so a match would point at the rule
  // that failed. A miss leaves the lister outside any room, free to ask again.
  for (const Case& miss :
       {Case{2, {{"RUMMY", "4"}}}, Case{4, {{"secret", "x"}}}, Case{4, {{"RUMMY", "2"}}}}) {
    lister->send(JoinRandomRoomFrame{static_cast<std::uint8_t>(miss.maxUsers), miss.filter});
    EXPECT_EQ(lister->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);
  }
  // CBRoom1 and CBRoom2 both fit; the older one must win, and its creator sees the lister arrive
  // as number 2.
  EXPECT_EQ(lister->joinRandom(4, {{"RUMMY", "4"}}).name, "CBRoom1");
  EXPECT_EQ(expectJoinedUser(*older), 2u);

  // A client of another version never meets these rooms, even by name.
  auto stranger = connect(server, "stranger", "v3.9");
  // The same request as the lister's lands in CBRoom3, because only the version differs.
  EXPECT_EQ(stranger->joinRandom(4, {{"RUMMY", "4"}}).name, "CBRoom3");
  auto late = connect(server, "late", "v5.0");
  late->send(JoinRoomFrame{"CBRoom1"});
  EXPECT_EQ(late->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_NOT_FOUND);
}

TEST(RoomLobby, RandomJoinSkipsFullClosedAndHiddenRooms) {
  TestServer server;
  auto a = connect(server, "a");
  a->create("pair", rummyTable(2));
  auto b = connect(server, "b");
  // b takes the second of two seats, so "pair" stays open and visible and is ruled out by being
  // full alone.
  EXPECT_EQ(b->joinRandom(2, {{"RUMMY", "2"}}).name, "pair");
  auto c = connect(server, "c");
  c->send(JoinRandomRoomFrame{2, {{"RUMMY", "2"}}});
  EXPECT_EQ(c->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);  // full

  auto d = connect(server, "d");
  d->create("quad", rummyTable(4));
  d->send(SetRoomStateFrame{OPEN_VISIBLE, 0});
  // Waiting for the answer makes sure the change is in force before c asks over another
  // connection, where the two requests could otherwise overtake each other.
  EXPECT_EQ(d->expect(ServerOp::ROOM_STATE).as<RoomStateFrame>().flags, 0);
  c->send(JoinRandomRoomFrame{4, {}});
  EXPECT_EQ(c->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);

  // Reopened and shown again by the master, it is found.
  d->send(SetRoomStateFrame{OPEN_VISIBLE, OPEN_VISIBLE});
  EXPECT_EQ(d->expect(ServerOp::ROOM_STATE).as<RoomStateFrame>().flags, OPEN_VISIBLE);
  // Size 0 asks for any size. "pair" is older and would fit too, but it is full, so the join
  // passes over it to "quad".
  EXPECT_EQ(c->joinRandom(0, {}).name, "quad");
}

TEST(RoomOperations, CreateJoinAndJoinOrCreateFailClearly) {
  TestServer server;
  auto owner = connect(server, "owner");
  auto joined = owner->create("12345", {2, OPEN_VISIBLE, {}, {}});
  EXPECT_TRUE(joined.created);
  EXPECT_EQ(joined.self, 1u);
  EXPECT_EQ(joined.master, 1u);
  EXPECT_EQ(joined.maxUsers, 2u);

  auto guest = connect(server, "guest");
  // For requests that must fail: it returns the error the server gives for that same operation.
  // Every operation but JOIN_ROOM is sent as a create frame with two seats.
  auto send = [&](ClientOp op, const std::string& name) {
    if (op == ClientOp::JOIN_ROOM) {
      guest->send(JoinRoomFrame{name});
    } else {
      guest->send(RoomTestClient::createFrame(op, name, {2, OPEN_VISIBLE, {}, {}}));
    }
    return guest->expectError(op);
  };
  EXPECT_EQ(send(ClientOp::CREATE_ROOM, "12345"), ErrorCode::ROOM_EXISTS);
  EXPECT_EQ(send(ClientOp::JOIN_ROOM, "54321"), ErrorCode::ROOM_NOT_FOUND);
  EXPECT_EQ(send(ClientOp::JOIN_ROOM, ""), ErrorCode::NAME_INVALID);

  // join-or-create joins the existing room, then the room is full for everyone else.
  auto second = guest->joinOrCreate("12345", {2, OPEN_VISIBLE, {}, {}});
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.self, 2u);
  EXPECT_EQ(second.actors, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(expectJoinedUser(*owner), 2u);
  auto third = connect(server, "third");
  const JoinRoomFrame join{"12345"};
  third->send(join);
  EXPECT_EQ(third->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_FULL);
  auto orCreate =
      RoomTestClient::createFrame(ClientOp::JOIN_OR_CREATE_ROOM, "12345", {2, OPEN_VISIBLE, {}, {}});
  // A full room is an error here too: join-or-create must not fall back to making a second room of
  // that name.
  third->send(orCreate);
  EXPECT_EQ(third->expectError(ClientOp::JOIN_OR_CREATE_ROOM), ErrorCode::ROOM_FULL);

  // Already in a room; not in a room.
  EXPECT_EQ(send(ClientOp::JOIN_ROOM, "12345"), ErrorCode::ALREADY_IN_ROOM);
  // The guest's refusal just before came from a room that was also full, so being in a room
  // already is reported ahead of ROOM_FULL.
  third->send(LeaveRoomFrame{});
  EXPECT_EQ(third->expectError(ClientOp::LEAVE_ROOM), ErrorCode::NOT_IN_ROOM);
  third->rpc(0, "onPlayersFound");
  EXPECT_EQ(third->expectError(ClientOp::RPC), ErrorCode::NOT_IN_ROOM);

  // A closed room refuses joins by name; join-or-create of a new name creates.
  guest->send(LeaveRoomFrame{});
  // Both sides of the leave are awaited so that one of the two seats is surely free again.
  // Otherwise the join below could be refused as full instead of closed.
  guest->expect(ServerOp::LEFT);
  expectLeft(*owner);
  // Only the open bit is named, so the room is closed without touching its visibility.
  owner->send(SetRoomStateFrame{room_flag::OPEN, 0});
  owner->expect(ServerOp::ROOM_STATE);
  third->send(join);
  EXPECT_EQ(third->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_CLOSED);
  EXPECT_TRUE(third->joinOrCreate("99999", {2, OPEN_VISIBLE, {}, {}}).created);
}

TEST(RoomOperations, NumbersFollowJoinOrderAndAreNeverReusedInARoom) {
  TestServer server;
  std::vector<std::unique_ptr<RoomTestClient>> users;
  for (int i = 0; i < 3; ++i) users.push_back(connect(server, "u" + std::to_string(i)));
  EXPECT_EQ(users[0]->joinOrCreate("table").self, 1u);
  EXPECT_EQ(users[1]->join("table").self, 2u);
  EXPECT_EQ(users[2]->join("table").self, 3u);
  EXPECT_EQ(expectJoinedUser(*users[0]), 2u);
  EXPECT_EQ(expectJoinedUser(*users[0]), 3u);
  users[1]->close();
  // The server must have seen the close before the next client joins. Number 2 is then free, yet
  // the newcomer gets 4 and the actors are 1, 3, 4.
  EXPECT_EQ(expectLeft(*users[0]).actor, 2u);
  auto next = connect(server, "next");
  const auto joined = next->join("table");
  EXPECT_EQ(joined.self, 4u);
  EXPECT_EQ(joined.actors, (std::vector<std::uint32_t>{1, 3, 4}));

  // Once empty the room ends; the same name starts again at 1. The closes are seen by the server in its
  // own time, so the test waits until the room list no longer holds the room.
  for (auto* client : {users[0].get(), users[2].get(), next.get()}) client->close();
  auto fresh = connect(server, "fresh");
  bool ended = false;
  // Bounded, so a room that never ends fails the test rather than hanging it: 250 tries with 20 ms
  // between them give at least 5 s.
  for (int attempt = 0; attempt < 250 && !ended; ++attempt) {
    fresh->send(ListRoomsFrame{});
    const auto listed = fresh->expect(ServerOp::ROOM_LIST).as<RoomListFrame>().rooms;
    ended = std::none_of(listed.begin(), listed.end(), [](const auto& room) { return room.name == "table"; });
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Stops here on failure, since joining the old room would make the checks on a fresh start at
  // number 1 meaningless.
  ASSERT_TRUE(ended) << "the emptied room never ended";
  const auto again = fresh->joinOrCreate("table");
  EXPECT_TRUE(again.created);
  EXPECT_EQ(again.self, 1u);
}

TEST(RoomOperations, PropertiesAreSeenByAllAndTheLeaveNoticeCarriesTheLast) {
  TestServer server;
  auto a = connect(server, "Alice");
  auto b = connect(server, "Bob");
  a->create("props");
  const auto joined = b->join("props");
  expectJoinedUser(*a);

  b->setProperty("reason", "switchtoai");
  // The sender is told of its own change as well, so both queues must be read.
  for (auto* client : {a.get(), b.get()}) {
    const auto changed = client->expect(ServerOp::USER_PROPS).as<UserPropsFrame>();
    EXPECT_EQ(changed.actor, joined.self);
    EXPECT_EQ(changed.update, (PropertyUpdate{{"reason", "switchtoai"}}));
  }
  // The protocol names no other user in a property change: a client can only change its own.
  b->send(SetUserPropsFrame{{{"absent", std::nullopt}, {"reason", "wrongshow"}, {"picture", "3"}}});
  a->expect(ServerOp::USER_PROPS);
  b->expect(ServerOp::USER_PROPS);

  // A newcomer sees the current properties in JOINED.
  auto c = connect(server, "Carol");
  // The frame is sent by hand because the test needs the nicknames and properties in JOINED.
  c->send(JoinRoomFrame{"props"});
  const auto users = c->expect(ServerOp::JOINED).as<JoinedFrame>().users;
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[0], (WireUser{1, "Alice", {}}));
  // Removing the absent key left no trace, "reason" holds its new value and "picture" follows it.
  EXPECT_EQ(users[1], (WireUser{2, "Bob", {{"reason", "wrongshow"}, {"picture", "3"}}}));
  expectJoinedUser(*a);
  expectJoinedUser(*b);

  // The connection ends without a leave request, which is why the cause is DISCONNECTED. The last
  // properties come from the server, as Bob can no longer send them.
  b->close();
  for (auto* client : {a.get(), c.get()}) {
    const UserLeft left = expectLeft(*client);
    EXPECT_EQ(left.actor, 2u);
    EXPECT_EQ(left.cause, rooms::LeaveCause::DISCONNECTED);
    EXPECT_EQ(left.properties, (rooms::Properties{{"reason", "wrongshow"}, {"picture", "3"}}));
  }
}

TEST(RoomMaster, HandOverIsMasterOnlyAndLeavingPassesItToTheLowestNumber) {
  TestServer server;
  auto a = connect(server, "a");
  auto b = connect(server, "b");
  auto c = connect(server, "c");
  a->create("m");
  b->join("m");
  c->join("m");
  expectJoinedUser(*a);
  expectJoinedUser(*a);
  expectJoinedUser(*b);

  // User 3 is in the room, so only b's lack of the master role can cause the refusal. The next
  // request has the right role but names nobody.
  sendActorRequest(*b, ClientOp::SET_MASTER, 3);
  EXPECT_EQ(b->expectError(ClientOp::SET_MASTER), ErrorCode::NOT_MASTER);
  sendActorRequest(*a, ClientOp::SET_MASTER, 9);
  EXPECT_EQ(a->expectError(ClientOp::SET_MASTER), ErrorCode::NO_SUCH_USER);
  // Naming oneself is answered to the asker alone: the others' next frame is the real hand-over.
  sendActorRequest(*a, ClientOp::SET_MASTER, 1);
  const auto same = a->expect(ServerOp::MASTER_CHANGED).as<MasterChangedFrame>();
  EXPECT_EQ(same.newMaster, 1u);
  EXPECT_EQ(same.previousMaster, 1u);

  sendActorRequest(*a, ClientOp::SET_MASTER, 3);
  for (auto* client : {a.get(), b.get(), c.get()}) EXPECT_EQ(expectMasterChanged(*client), 3u);

  // The master leaves: the lowest remaining number (1) takes over, announced after the leave.
  c->send(LeaveRoomFrame{});
  c->expect(ServerOp::LEFT);
  for (auto* client : {a.get(), b.get()}) {
    EXPECT_EQ(expectLeft(*client).cause, rooms::LeaveCause::LEFT);
    EXPECT_EQ(expectMasterChanged(*client), 1u);
  }
  // Having left, c hears neither its own leave notice nor the change of master that followed.
  EXPECT_TRUE(c->quiet());
}

TEST(RoomMaster, KeepAliveExpiryCountsTheUserAsGoneAndHandsTheRoleOn) {
  TestServer server;
  auto a = connect(server, "a");
  auto b = connect(server, "b");
  a->create("k");
  b->join("k");
  expectJoinedUser(*a);
  a->send(SetKeepAliveFrame{1});
  EXPECT_EQ(a->expect(ServerOp::KEEPALIVE_SET).as<KeepAliveSetFrame>().seconds, 1);

  // a falls silent and is dropped after its one second; b (30 s by default) stays.
  const UserLeft left = expectLeft(*b);
  EXPECT_EQ(left.actor, 1u);
  EXPECT_EQ(left.cause, rooms::LeaveCause::KEEPALIVE_EXPIRED);
  EXPECT_EQ(expectMasterChanged(*b), 2u);
  EXPECT_EQ(a->closeCode(), std::optional<std::uint16_t>(rooms::close_code::KEEPALIVE_EXPIRED));

  // 61 seconds is refused, and getting an answer at all shows that b is still connected.
  b->send(SetKeepAliveFrame{61});
  EXPECT_EQ(b->expectError(ClientOp::SET_KEEPALIVE), ErrorCode::BAD_REQUEST);
}

TEST(RoomMaster, OnlyTheMasterClosesAnotherUsersConnection) {
  TestServer server;
  auto a = connect(server, "a");
  auto b = connect(server, "b");
  auto c = connect(server, "c");
  a->create("kick");
  b->join("kick");
  c->join("kick");
  expectJoinedUser(*a);
  expectJoinedUser(*a);
  expectJoinedUser(*b);

  sendActorRequest(*b, ClientOp::CLOSE_USER, 3);
  EXPECT_EQ(b->expectError(ClientOp::CLOSE_USER), ErrorCode::NOT_MASTER);
  // Number 1 is in the room, but it is the master itself, and a close request naming its sender is
  // answered as if there were no such user.
  sendActorRequest(*a, ClientOp::CLOSE_USER, 1);
  EXPECT_EQ(a->expectError(ClientOp::CLOSE_USER), ErrorCode::NO_SUCH_USER);

  sendActorRequest(*a, ClientOp::CLOSE_USER, 3);
  EXPECT_EQ(c->closeCode(), std::optional<std::uint16_t>(rooms::close_code::CLOSED_BY_MASTER));
  for (auto* client : {a.get(), b.get()}) {
    const UserLeft left = expectLeft(*client);
    EXPECT_EQ(left.actor, 3u);
    EXPECT_EQ(left.cause, rooms::LeaveCause::CLOSED_BY_MASTER);
  }
  // Exactly one notice: the closed connection's own end adds nothing.
  EXPECT_TRUE(a->quiet());
  // Since the closed user wasn't the master, no change of master may follow either.
  EXPECT_TRUE(b->quiet());
}

}  // namespace
}  // namespace rummy::test
