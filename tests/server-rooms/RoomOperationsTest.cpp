// Lobby, room operations and their failures, numbering, properties, master hand-over and closing another
// user's connection, against a real server on a free loopback port.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ClientOp;
using rooms::ErrorCode;
using rooms::FrameWriter;
using rooms::ServerOp;
namespace room_flag = rooms::room_flag;

constexpr std::uint8_t OPEN_VISIBLE = room_flag::OPEN | room_flag::VISIBLE;

RoomOptionsForTest rummyTable(unsigned seats) {
  return {seats, OPEN_VISIBLE, {{"RUMMY", std::to_string(seats)}, {"secret", "x"}}, {"RUMMY"}};
}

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

UserLeft expectLeft(RoomTestClient& client) {
  const Frame received = client.expect(ServerOp::USER_LEFT);
  auto in = received.reader();
  UserLeft left{in.u32(), static_cast<rooms::LeaveCause>(in.u8()), in.props()};
  EXPECT_TRUE(in.done());
  return left;
}

std::uint32_t expectMasterChanged(RoomTestClient& client) {
  const Frame received = client.expect(ServerOp::MASTER_CHANGED);
  auto in = received.reader();
  const std::uint32_t master = in.u32();
  in.u32();
  return master;
}

std::uint32_t expectJoinedUser(RoomTestClient& client) {
  const Frame received = client.expect(ServerOp::USER_JOINED);
  return received.reader().u32();
}

void sendActorRequest(RoomTestClient& client, ClientOp op, std::uint32_t actor) {
  FrameWriter frame(static_cast<std::uint8_t>(op));
  frame.u32(actor);
  client.send(frame);
}

TEST(RoomLobby, RandomJoinMatchesVersionSizeAndLobbyPropertiesOldestFirst) {
  TestServer server;
  auto older = connect(server, "older");
  auto newer = connect(server, "newer");
  auto other = connect(server, "other-version", "v3.9");
  auto hidden = connect(server, "hidden");
  EXPECT_TRUE(older->create("CBRoom1", rummyTable(4)).created);
  newer->create("CBRoom2", rummyTable(4));
  other->create("CBRoom3", rummyTable(4));
  RoomOptionsForTest invisible = rummyTable(4);
  invisible.flags = room_flag::OPEN;
  hidden->create("CBRoom4", invisible);

  // The lobby of v4.0 lists its visible rooms only, oldest first, with the lobby-listed properties.
  auto lister = connect(server, "lister");
  FrameWriter list(static_cast<std::uint8_t>(ClientOp::LIST_ROOMS));
  lister->send(list);
  const Frame received = lister->expect(ServerOp::ROOM_LIST);
  auto in = received.reader();
  ASSERT_EQ(in.u16(), 2);
  for (const char* name : {"CBRoom1", "CBRoom2"}) {
    EXPECT_EQ(in.str(), name);
    EXPECT_EQ(in.u8(), 1);  // users
    EXPECT_EQ(in.u8(), 4);  // maxUsers
    EXPECT_EQ(in.u8(), OPEN_VISIBLE);
    EXPECT_EQ(in.props(), (rooms::Properties{{"RUMMY", "4"}}));
  }
  EXPECT_TRUE(in.done());

  // Wrong size, a property that is not lobby-listed, another value: no match.
  struct Case {
    unsigned maxUsers;
    rooms::Properties filter;
  };
  for (const Case& miss :
       {Case{2, {{"RUMMY", "4"}}}, Case{4, {{"secret", "x"}}}, Case{4, {{"RUMMY", "2"}}}}) {
    FrameWriter random(static_cast<std::uint8_t>(ClientOp::JOIN_RANDOM_ROOM));
    random.u8(static_cast<std::uint8_t>(miss.maxUsers)).props(miss.filter);
    lister->send(random);
    EXPECT_EQ(lister->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);
  }
  EXPECT_EQ(lister->joinRandom(4, {{"RUMMY", "4"}}).name, "CBRoom1");
  EXPECT_EQ(expectJoinedUser(*older), 2u);

  // A client of another version never meets these rooms, even by name.
  auto stranger = connect(server, "stranger", "v3.9");
  EXPECT_EQ(stranger->joinRandom(4, {{"RUMMY", "4"}}).name, "CBRoom3");
  auto late = connect(server, "late", "v5.0");
  FrameWriter byName(static_cast<std::uint8_t>(ClientOp::JOIN_ROOM));
  byName.str("CBRoom1");
  late->send(byName);
  EXPECT_EQ(late->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_NOT_FOUND);
}

TEST(RoomLobby, RandomJoinSkipsFullClosedAndHiddenRooms) {
  TestServer server;
  auto a = connect(server, "a");
  a->create("pair", rummyTable(2));
  auto b = connect(server, "b");
  EXPECT_EQ(b->joinRandom(2, {{"RUMMY", "2"}}).name, "pair");
  auto c = connect(server, "c");
  FrameWriter random(static_cast<std::uint8_t>(ClientOp::JOIN_RANDOM_ROOM));
  random.u8(2).props({{"RUMMY", "2"}});
  c->send(random);
  EXPECT_EQ(c->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);  // full

  auto d = connect(server, "d");
  d->create("quad", rummyTable(4));
  FrameWriter close(static_cast<std::uint8_t>(ClientOp::SET_ROOM_STATE));
  close.u8(room_flag::OPEN | room_flag::VISIBLE).u8(0);
  d->send(close);
  {
    const Frame received = d->expect(ServerOp::ROOM_STATE);
    EXPECT_EQ(received.reader().u8(), 0);
  }
  FrameWriter random4(static_cast<std::uint8_t>(ClientOp::JOIN_RANDOM_ROOM));
  random4.u8(4).props({});
  c->send(random4);
  EXPECT_EQ(c->expectError(ClientOp::JOIN_RANDOM_ROOM), ErrorCode::NO_MATCH);

  // Reopened and shown again by the master, it is found.
  FrameWriter reopen(static_cast<std::uint8_t>(ClientOp::SET_ROOM_STATE));
  reopen.u8(room_flag::OPEN | room_flag::VISIBLE).u8(room_flag::OPEN | room_flag::VISIBLE);
  d->send(reopen);
  {
    const Frame received = d->expect(ServerOp::ROOM_STATE);
    EXPECT_EQ(received.reader().u8(), OPEN_VISIBLE);
  }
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
  auto send = [&](ClientOp op, const std::string& name) {
    if (op == ClientOp::JOIN_ROOM) {
      FrameWriter frame(static_cast<std::uint8_t>(op));
      frame.str(name);
      guest->send(frame);
    } else {
      auto frame = RoomTestClient::createFrame(op, name, {2, OPEN_VISIBLE, {}, {}});
      guest->send(frame);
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
  FrameWriter join(static_cast<std::uint8_t>(ClientOp::JOIN_ROOM));
  join.str("12345");
  third->send(join);
  EXPECT_EQ(third->expectError(ClientOp::JOIN_ROOM), ErrorCode::ROOM_FULL);
  auto orCreate =
      RoomTestClient::createFrame(ClientOp::JOIN_OR_CREATE_ROOM, "12345", {2, OPEN_VISIBLE, {}, {}});
  third->send(orCreate);
  EXPECT_EQ(third->expectError(ClientOp::JOIN_OR_CREATE_ROOM), ErrorCode::ROOM_FULL);

  // Already in a room; not in a room.
  EXPECT_EQ(send(ClientOp::JOIN_ROOM, "12345"), ErrorCode::ALREADY_IN_ROOM);
  FrameWriter leave(static_cast<std::uint8_t>(ClientOp::LEAVE_ROOM));
  third->send(leave);
  EXPECT_EQ(third->expectError(ClientOp::LEAVE_ROOM), ErrorCode::NOT_IN_ROOM);
  third->rpc(0, "onPlayersFound");
  EXPECT_EQ(third->expectError(ClientOp::RPC), ErrorCode::NOT_IN_ROOM);

  // A closed room refuses joins by name; join-or-create of a new name creates.
  FrameWriter close(static_cast<std::uint8_t>(ClientOp::SET_ROOM_STATE));
  close.u8(room_flag::OPEN).u8(0);
  FrameWriter leaveGuest(static_cast<std::uint8_t>(ClientOp::LEAVE_ROOM));
  guest->send(leaveGuest);
  guest->expect(ServerOp::LEFT);
  expectLeft(*owner);
  owner->send(close);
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
  EXPECT_EQ(expectLeft(*users[0]).actor, 2u);
  auto next = connect(server, "next");
  const auto joined = next->join("table");
  EXPECT_EQ(joined.self, 4u);
  EXPECT_EQ(joined.actors, (std::vector<std::uint32_t>{1, 3, 4}));

  // Once empty the room ends; the same name starts again at 1.
  for (auto* client : {users[0].get(), users[2].get(), next.get()}) client->close();
  auto fresh = connect(server, "fresh");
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
  for (auto* client : {a.get(), b.get()}) {
    const Frame received = client->expect(ServerOp::USER_PROPS);
    auto in = received.reader();
    EXPECT_EQ(in.u32(), joined.self);
    auto changes = in.propUpdate();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].key, "reason");
    EXPECT_EQ(changes[0].value, "switchtoai");
  }
  // The protocol names no other user in a property change: a client can only change its own.
  FrameWriter removal(static_cast<std::uint8_t>(ClientOp::SET_USER_PROPS));
  removal.propUpdate({{"absent", true, {}}, {"reason", false, "wrongshow"}, {"picture", false, "3"}});
  b->send(removal);
  a->expect(ServerOp::USER_PROPS);
  b->expect(ServerOp::USER_PROPS);

  // A newcomer sees the current properties in JOINED.
  auto c = connect(server, "Carol");
  FrameWriter joinC(static_cast<std::uint8_t>(ClientOp::JOIN_ROOM));
  joinC.str("props");
  c->send(joinC);
  const Frame received = c->expect(ServerOp::JOINED);
  auto in = received.reader();
  in.u8();
  in.str();
  in.u32();
  in.u32();
  in.u8();
  in.u8();
  in.props();
  in.keys();
  ASSERT_EQ(in.u16(), 3);
  EXPECT_EQ(in.u32(), 1u);
  EXPECT_EQ(in.str(), "Alice");
  EXPECT_TRUE(in.props().empty());
  EXPECT_EQ(in.u32(), 2u);
  EXPECT_EQ(in.str(), "Bob");
  EXPECT_EQ(in.props(), (rooms::Properties{{"reason", "wrongshow"}, {"picture", "3"}}));
  expectJoinedUser(*a);
  expectJoinedUser(*b);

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

  sendActorRequest(*b, ClientOp::SET_MASTER, 3);
  EXPECT_EQ(b->expectError(ClientOp::SET_MASTER), ErrorCode::NOT_MASTER);
  sendActorRequest(*a, ClientOp::SET_MASTER, 9);
  EXPECT_EQ(a->expectError(ClientOp::SET_MASTER), ErrorCode::NO_SUCH_USER);

  sendActorRequest(*a, ClientOp::SET_MASTER, 3);
  for (auto* client : {a.get(), b.get(), c.get()}) EXPECT_EQ(expectMasterChanged(*client), 3u);

  // The master leaves: the lowest remaining number (1) takes over, announced after the leave.
  FrameWriter leave(static_cast<std::uint8_t>(ClientOp::LEAVE_ROOM));
  c->send(leave);
  c->expect(ServerOp::LEFT);
  for (auto* client : {a.get(), b.get()}) {
    EXPECT_EQ(expectLeft(*client).cause, rooms::LeaveCause::LEFT);
    EXPECT_EQ(expectMasterChanged(*client), 1u);
  }
  EXPECT_TRUE(c->quiet());
}

TEST(RoomMaster, KeepAliveExpiryCountsTheUserAsGoneAndHandsTheRoleOn) {
  TestServer server;
  auto a = connect(server, "a");
  auto b = connect(server, "b");
  a->create("k");
  b->join("k");
  expectJoinedUser(*a);
  FrameWriter keepAlive(static_cast<std::uint8_t>(ClientOp::SET_KEEPALIVE));
  keepAlive.u16(1);
  a->send(keepAlive);
  {
    const Frame received = a->expect(ServerOp::KEEPALIVE_SET);
    EXPECT_EQ(received.reader().u16(), 1);
  }

  // a falls silent and is dropped after its one second; b (30 s by default) stays.
  const UserLeft left = expectLeft(*b);
  EXPECT_EQ(left.actor, 1u);
  EXPECT_EQ(left.cause, rooms::LeaveCause::KEEPALIVE_EXPIRED);
  EXPECT_EQ(expectMasterChanged(*b), 2u);
  EXPECT_EQ(a->closeCode(), std::optional<std::uint16_t>(rooms::close_code::KEEPALIVE_EXPIRED));

  FrameWriter outOfRange(static_cast<std::uint8_t>(ClientOp::SET_KEEPALIVE));
  outOfRange.u16(61);
  b->send(outOfRange);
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
  EXPECT_TRUE(b->quiet());
}

}  // namespace
}  // namespace rummy::test
