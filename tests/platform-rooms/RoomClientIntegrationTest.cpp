// RoomClient against a real rummy-server on a free loopback port. Every client runs on one io_context that
// the test polls, as the game's frame loop does; a client whose app went away runs on a second one that the
// test stops polling. Every wait is bounded in time.

#include "RoomEventRecorder.h"
#include "platform-services/TempFolder.h"
#include "support/ServerProcess.h"

#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RpcArguments.h"

#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace rummy::platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* VERSION = "v4.0";

// One client with the recorder that listens to it. The recorder is declared first and so destroyed
// last, which keeps the listener alive as long as its client. The client sits behind a pointer so
// that a test can destroy it alone and still read what it saw.
struct Peer {
  explicit Peer(boost::asio::io_context& io) : client(std::make_unique<RoomClient>(io)) {
    client->setListener(&seen);
  }
  RoomEventRecorder seen;
  std::unique_ptr<RoomClient> client;
};

RoomOptions randomRoomOptions(int seats) {
  // The size is given twice, as the room's maximum and as the RUMMY property; naming the property
  // for the lobby makes it show in the room list.
  RoomOptions options;
  options.maxUsers = seats;
  options.customProperties = {{"RUMMY", std::to_string(seats)}};
  options.lobbyProperties = {"RUMMY"};
  return options;
}

RoomOptions privateRoomOptions(int seats) {
  // Visibility stays at its default, so these rooms report themselves as visible when their state
  // changes.
  RoomOptions options;
  options.maxUsers = seats;
  return options;
}

class RoomClientIntegration : public ::testing::Test {
 protected:
  // The server is started here and not in the constructor, because extraServerArguments is virtual
  // and a derived fixture's version is reached only once the object is complete.
  void SetUp() override {
    ASSERT_FALSE(mFolder.path().empty());
    std::vector<std::string> arguments{"--data", (mFolder.path() / "data").string()};
    for (auto& extra : extraServerArguments()) arguments.push_back(std::move(extra));
    // Data and log both lie in the test's own folder, so no test meets the rooms or files of
    // another.
    mServer = std::make_unique<rummy::testing::ServerProcess>(ROOM_SERVER_BINARY, arguments,
                                                              mFolder.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
  }
  virtual std::vector<std::string> extraServerArguments() const { return {}; }

  // Polls the clients' io_contexts until `done` holds or `limit` passes.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // A steady clock, so a change of the system time can neither cut the wait short nor stretch
    // it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline and before any polling: one that already holds
    // returns at once, and one met by the last poll still counts.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      for (auto* io : {&mIo, &mAwayIo}) {
        // With mPollAway off, the clients on this context get no processor time at all, as if
        // their app were frozen.
        if (io == &mAwayIo && !mPollAway) continue;
        // A context that ran out of work is stopped, and run_for would return without doing
        // anything; restart lets it handle work added since.
        if (io->stopped()) io->restart();
        // Short slices by turns, so that neither context holds up the other and the condition is
        // looked at often.
        io->run_for(2ms);
      }
    }
    return true;
  }

  // Connects a client and returns once it is in the lobby. The checks are EXPECT, since ASSERT
  // needs a void function; after a failure the peer is still returned and the caller's own checks
  // go on.
  Peer& connectPeer(const std::string& nickname, const std::string& version = VERSION, bool away = false) {
    mPeers.push_back(std::make_unique<Peer>(away ? mAwayIo : mIo));
    // The vector holds pointers, so this reference stays good when later peers make it grow.
    Peer& peer = *mPeers.back();
    RoomConnectSettings settings{mServer->url("/rooms", "ws"), version, nickname};
    EXPECT_TRUE(peer.client->connect(settings));
    EXPECT_TRUE(pumpUntil([&] { return peer.seen.saw("lobby"); })) << nickname << " " << mServer->log();
    // The whole list is compared, so a stray or repeated notice on the way to the lobby fails too.
    EXPECT_EQ(peer.seen.events, (std::vector<std::string>{"connected", "lobby"}));
    return peer;
  }

  Peer& createRoom(const std::string& nickname, const std::string& room, const RoomOptions& options) {
    Peer& peer = connectPeer(nickname);
    EXPECT_TRUE(peer.client->createRoom(room, options));
    // Waits for "joined", which the creator gets after "created"; only then is it in the room.
    EXPECT_TRUE(pumpUntil([&] { return peer.seen.saw("joined"); })) << peer.seen.lastError.message;
    return peer;
  }

  Peer& joinRoom(const std::string& nickname, const std::string& room) {
    Peer& peer = connectPeer(nickname);
    EXPECT_TRUE(peer.client->joinRoom(room));
    EXPECT_TRUE(pumpUntil([&] { return peer.seen.saw("joined"); })) << peer.seen.lastError.message;
    return peer;
  }

  // Every peer in `room` sends an all-via-server call and waits for everyone's: whatever the server sent
  // before has then arrived everywhere.
  void barrier(const std::vector<Peer*>& room) {
    // A new name for each barrier, so calls left from an earlier one are not counted.
    const std::string name = "barrier" + std::to_string(++mBarriers);
    for (Peer* peer : room) ASSERT_TRUE(peer->client->sendRpc(RpcTarget::AllViaServer, name));
    const int expected = static_cast<int>(room.size());
    // Each peer must see as many copies as there are senders: with three peers, three each. The
    // sender's own copy also comes back through the server, behind what the server sent it
    // earlier.
    ASSERT_TRUE(pumpUntil([&] {
      for (Peer* peer : room) {
        int seen = 0;
        for (const auto& call : peer->seen.calls) seen += call.name == name ? 1 : 0;
        if (seen < expected) return false;
      }
      return true;
    }));
  }

  // Works on its own copy of the names; a test call must therefore not start with "barrier"
  // itself.
  static std::vector<std::string> withoutBarriers(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& name) { return name.starts_with("barrier"); });
    return names;
  }

  // Members are destroyed from the last to the first, and the order matters: the clients go before
  // the server process, the process before the folder it writes to, and the contexts last, because
  // the clients run on them.
  boost::asio::io_context mIo;
  boost::asio::io_context mAwayIo;
  bool mPollAway = true;
  testing::TempFolder mFolder;
  std::unique_ptr<rummy::testing::ServerProcess> mServer;
  std::vector<std::unique_ptr<Peer>> mPeers;
  int mBarriers = 0;
};

TEST_F(RoomClientIntegration, TheLobbyShowsOnlyTheSameVersionAndRandomJoinsFilterByPropertyAndSize) {
  // Created before the visible room and alike in size and property, so a random join that
  // overlooked visibility would have a matching room to fall into.
  RoomOptions hidden = randomRoomOptions(4);
  hidden.isVisible = false;
  Peer& hider = createRoom("Hider", "Hidden", hidden);
  Peer& alice = createRoom("Alice", "CBRoom1", randomRoomOptions(4));
  EXPECT_EQ(alice.seen.events, (std::vector<std::string>{"connected", "lobby", "created", "joined"}));

  // Another version shares the server but sees an empty lobby, finds no random match and cannot
  // enter even by the exact name.
  Peer& old = connectPeer("Old", "v3.9");
  ASSERT_TRUE(old.client->requestRoomList());
  ASSERT_TRUE(pumpUntil([&] { return old.seen.saw("roomList:0"); }));
  ASSERT_TRUE(old.client->joinRandomRoom({{"RUMMY", "4"}}, 4));
  ASSERT_TRUE(pumpUntil([&] { return old.seen.saw("randomFailed:NO_MATCH"); }));
  ASSERT_TRUE(old.client->joinRoom("CBRoom1"));
  ASSERT_TRUE(pumpUntil([&] { return old.seen.saw("joinFailed:ROOM_NOT_FOUND"); }));
  EXPECT_TRUE(old.client->inLobby());

  Peer& bob = connectPeer("Bob");
  ASSERT_TRUE(bob.client->requestRoomList());
  // Two rooms of this version exist, so a count of 1 shows that the hidden one is left out of the
  // list.
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("roomList:1"); }));
  EXPECT_EQ(bob.seen.rooms[0].name, "CBRoom1");
  EXPECT_EQ(bob.seen.rooms[0].userCount, 1);
  EXPECT_EQ(bob.seen.rooms[0].maxUsers, 4);
  EXPECT_TRUE(bob.seen.rooms[0].isOpen);
  EXPECT_EQ(bob.seen.rooms[0].lobbyProperties, (Properties{{"RUMMY", "4"}}));

  // Another table size, by property or by maximum: no match.
  for (auto [value, seats] : {std::pair{"2", 2}, std::pair{"4", 2}, std::pair{"2", 4}}) {
    // Without this, the failure noted in the round before would satisfy the wait at once.
    bob.seen.events.clear();
    ASSERT_TRUE(bob.client->joinRandomRoom({{"RUMMY", value}}, seats));
    ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("randomFailed:NO_MATCH"); })) << value << " " << seats;
  }
  // The hidden room is older but never offered; the visible one is.
  ASSERT_TRUE(bob.client->joinRandomRoom({{"RUMMY", "4"}}, 4));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("joined"); }));
  EXPECT_EQ(bob.client->room()->name, "CBRoom1");
  EXPECT_EQ(bob.client->localActor(), 2);
  EXPECT_EQ(bob.client->masterActor(), 1);
  // The random join entered an existing room; it did not make a new one.
  EXPECT_FALSE(bob.seen.saw("created"));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("userJoined:2"); }));

  // A hidden room is joined by its name.
  Peer& carol = joinRoom("Carol", "Hidden");
  EXPECT_EQ(carol.client->localActor(), 2);
  ASSERT_TRUE(pumpUntil([&] { return hider.seen.saw("userJoined:2"); }));
}

// A lobby longer than one page of the room list: one connection per room, all from this address.
class RoomClientLongLobby : public RoomClientIntegration {
 protected:
  std::vector<std::string> extraServerArguments() const override {
    // The test holds 270 owners and one lister open at once, all from the same address, so the
    // limit has to lie above 271.
    return {"--max-connections-per-address", "400"};
  }

  // Asks for the page after `cursor` and waits for it; the page's cursor lands in `next`.
  std::vector<std::string> listPage(Peer& lister, std::uint32_t cursor, std::uint32_t& next) {
    // Emptied first, so whatever arrives next is the answer to this request.
    lister.seen.events.clear();
    EXPECT_TRUE(lister.client->requestRoomList(cursor));
    EXPECT_TRUE(pumpUntil([&] { return !lister.seen.events.empty(); }));
    EXPECT_EQ(lister.seen.events.size(), 1u);
    if (lister.seen.events.empty() || !lister.seen.events[0].starts_with("roomList:")) {
      ADD_FAILURE() << "cursor " << cursor << " answered " << ::testing::PrintToString(lister.seen.events);
      // A next of 0 means there is no further page, so a failed request also ends the caller's
      // walk.
      next = 0;
      return {};
    }
    next = lister.seen.nextRooms;
    std::vector<std::string> names;
    for (const auto& room : lister.seen.rooms) names.push_back(room.name);
    return names;
  }
};

// Rooms end and start between the pages, the room at the cursor among them: every room that still exists
// when the walk reaches it is listed once, in creation order.
TEST_F(RoomClientLongLobby, FollowingEachPagesCursorListsEveryRoomOnceInCreationOrder) {
  constexpr int ROOMS = 250;
  std::vector<std::unique_ptr<Peer>> owners;
  // In batches, within the server's cap on upgrades under way from one address.
  while (owners.size() < ROOMS + 20) {
    // 270 owners make five batches of 50 and a last one of 20.
    const std::size_t batch = std::min<std::size_t>(ROOMS + 20 - owners.size(), 50);
    for (std::size_t i = 0; i < batch; ++i) {
      owners.push_back(std::make_unique<Peer>(mIo));
      EXPECT_TRUE(owners.back()->client->connect(
          {mServer->url("/rooms", "ws"), VERSION, "owner" + std::to_string(owners.size())}));
    }
    // Looks at all owners so far, but those of earlier batches are already in the lobby, so in
    // effect it waits for the new batch.
    ASSERT_TRUE(pumpUntil(
        [&] {
          return std::all_of(owners.begin(), owners.end(),
                             [](const auto& peer) { return peer->seen.saw("lobby"); });
        },
        10s));
  }
  std::vector<std::string> expected;
  // The number names both the owner and the room, so end can find the owner again. Waiting for
  // "joined" before the next room is opened makes the order of creation the order of the numbers.
  auto open = [&](int number) {
    Peer& owner = *owners[static_cast<std::size_t>(number)];
    const std::string name = "table" + std::to_string(number);
    ASSERT_TRUE(owner.client->createRoom(name, randomRoomOptions(4)));
    ASSERT_TRUE(pumpUntil([&] { return owner.seen.saw("joined"); })) << name;
    expected.push_back(name);
  };
  // The room has ended once its last user's leave is acknowledged.
  auto end = [&](const std::string& name, bool listedAlready) {
    // Drops the five letters of "table": "table120" gives owner 120.
    const std::size_t number = std::stoul(name.substr(5));
    ASSERT_LT(number, owners.size()) << name;
    Peer& owner = *owners[number];
    ASSERT_TRUE(owner.client->leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return owner.seen.saw("leftRoom"); })) << name;
    // A room that was listed before it ended stays expected, since the walk rightly showed it; one
    // that ended unseen must not turn up.
    if (!listedAlready) std::erase(expected, name);
  };
  for (int i = 0; i < ROOMS; ++i) open(i);

  Peer& lister = connectPeer("lister");
  std::vector<std::string> listed;
  std::uint32_t cursor = 0;
  int pages = 0;
  do {
    std::uint32_t next = 0;
    const auto page = listPage(lister, cursor, next);
    // An empty page must stop the test here, because listed.back() is read below.
    ASSERT_FALSE(page.empty()) << "page " << pages;
    EXPECT_LE(page.size(), 100u);
    listed.insert(listed.end(), page.begin(), page.end());
    cursor = next;
    // With pages of 100: the first ends at table99, so table99 and table120 end and table250
    // opens. The second skips 120 and ends at table200, so 200 and 220 end and 251 opens. The
    // third brings the last 50, from 201 to 251 without 220, and its cursor is 0. That lists 250
    // rooms over three pages and leaves pages at 2.
    if (cursor != 0) {
      // The next request carries the cursor of a room that has ended; a room not reached yet ends too,
      // and a new one starts behind the last.
      end(listed.back(), true);
      end("table" + std::to_string(listed.size() + 20), false);
      open(ROOMS + pages);
      // An ASSERT inside end or open leaves only that lambda, so the test has to look for the
      // failure itself.
      ASSERT_FALSE(HasFailure()) << "page " << pages;
    }
  } while (cursor != 0 && ++pages < 20);
  EXPECT_EQ(cursor, 0u) << "the walk never reached the last page";
  EXPECT_GE(pages, 2);
  EXPECT_EQ(listed, expected);

  // A cursor the server never gave answers a page from the oldest room, never an error.
  std::uint32_t firstNext = 0;
  // Taken again after the walk, since rooms have ended meanwhile and the first page is no longer
  // the one seen at the start.
  const auto first = listPage(lister, 0, firstNext);
  for (std::uint32_t wild : {0xffffffffu, 0x80000000u, static_cast<std::uint32_t>(ROOMS * 1000)}) {
    std::uint32_t next = 0;
    EXPECT_EQ(listPage(lister, wild, next), first) << wild;
    EXPECT_EQ(next, firstNext) << wild;
  }
  EXPECT_TRUE(lister.client->inLobby());
}

TEST_F(RoomClientIntegration, CreateAndJoinFailClearlyAndJoinOrCreateDoesEither) {
  // Two places and only Alice inside: there is room for Bob, so his refusals below cannot come
  // from a full room.
  Peer& alice = createRoom("Alice", "12345", privateRoomOptions(2));
  Peer& bob = connectPeer("Bob");

  // The request is kept as a function so that the loop can clear the events first and then send
  // it.
  struct Failure {
    std::function<bool()> request;
    std::string expected;
  };
  const std::vector<Failure> failures = {
      {[&] { return bob.client->createRoom("12345", privateRoomOptions(2)); }, "createFailed:ROOM_EXISTS"},
      {[&] { return bob.client->joinRoom("99999"); }, "joinFailed:ROOM_NOT_FOUND"},
      {[&] { return bob.client->joinRoom(""); }, "joinFailed:NAME_INVALID"},
      {[&] { return bob.client->createRoom(std::string(65, 'n'), privateRoomOptions(2)); },
       "createFailed:NAME_INVALID"},
      // Over the server's users-per-room limit (16 by default).
      {[&] { return bob.client->createRoom("big", privateRoomOptions(17)); }, "createFailed:BAD_REQUEST"},
  };
  for (const auto& failure : failures) {
    bob.seen.events.clear();
    ASSERT_TRUE(failure.request());
    // Checked before any polling: the client is busy from the moment of the call, and creating
    // counts as joining too.
    EXPECT_EQ(bob.client->state(), RoomClientState::Joining);
    ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw(failure.expected); })) << failure.expected;
    EXPECT_TRUE(bob.client->inLobby()) << "a refused join leaves the client in the lobby";
  }

  // Closed by the master: refused; open again: joined.
  ASSERT_TRUE(alice.client->setRoomOpen(false));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("state:closed:visible"); }));
  EXPECT_FALSE(alice.client->room()->isOpen);
  ASSERT_TRUE(bob.client->joinRoom("12345"));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("joinFailed:ROOM_CLOSED"); }));
  ASSERT_TRUE(alice.client->setRoomOpen(true));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("state:open:visible"); }));
  ASSERT_TRUE(bob.client->joinRoom("12345"));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("joined"); }));
  // Refused on the spot with false, so no notice needs to be awaited.
  EXPECT_FALSE(bob.client->joinRoom("other")) << "one room at a time";

  Peer& carol = connectPeer("Carol");
  ASSERT_TRUE(carol.client->joinRoom("12345"));
  // Alice and Bob now fill both places.
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.saw("joinFailed:ROOM_FULL"); }));
  ASSERT_TRUE(carol.client->joinOrCreateRoom("12345", privateRoomOptions(2)));
  // The same notice came for the plain join before, so the second one is told by the count. A full
  // room makes joinOrCreateRoom fail; it does not fall back to creating.
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.count("joinFailed:ROOM_FULL") == 2; }));

  ASSERT_TRUE(carol.client->joinOrCreateRoom("54321", privateRoomOptions(2)));
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.saw("joined"); }));
  // When it had to create, both notices come; when the room existed, as for Dave below, only
  // "joined" does.
  EXPECT_TRUE(carol.seen.saw("created"));
  EXPECT_TRUE(carol.client->isMasterClient());
  Peer& dave = connectPeer("Dave");
  ASSERT_TRUE(dave.client->joinOrCreateRoom("54321", privateRoomOptions(2)));
  ASSERT_TRUE(pumpUntil([&] { return dave.seen.saw("joined"); }));
  EXPECT_FALSE(dave.seen.saw("created"));
  EXPECT_EQ(dave.client->localActor(), 2);
  EXPECT_EQ(dave.client->room()->maxUsers, 2);
}

TEST_F(RoomClientIntegration, UsersAreNumberedInJoinOrderAndNumbersAreNeverReused) {
  Peer& alice = createRoom("Alice", "Numbers", privateRoomOptions(4));
  Peer& bob = joinRoom("Bob", "Numbers");
  Peer& carol = joinRoom("Carol", "Numbers");

  // Carol came last and learns of the others when she joins; Alice and Bob learn of her by notices
  // that may still be on their way.
  ASSERT_TRUE(pumpUntil([&] { return alice.client->userCount() == 3 && bob.client->userCount() == 3; }));
  for (Peer* peer : {&alice, &bob, &carol}) {
    auto users = peer->client->users();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].actorNumber, 1);
    EXPECT_EQ(users[1].actorNumber, 2);
    EXPECT_EQ(users[2].actorNumber, 3);
    EXPECT_EQ(users[0].nickname, "Alice");
    EXPECT_EQ(users[2].nickname, "Carol");
    for (const auto& user : users) EXPECT_EQ(user.isLocal, user.actorNumber == peer->client->localActor());
    EXPECT_EQ(peer->client->masterActor(), 1);
  }
  EXPECT_TRUE(alice.client->isMasterClient());
  EXPECT_FALSE(carol.client->isMasterClient());

  ASSERT_TRUE(bob.client->leaveRoom());
  // The client counts as out of the room at once, but it is back in the lobby only after the
  // server's answer, awaited below.
  EXPECT_FALSE(bob.client->inRoom());
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("leftRoom") && alice.seen.saw("userLeft:2:Left"); }));
  EXPECT_TRUE(bob.client->inLobby());
  EXPECT_EQ(bob.client->room(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.saw("userLeft:2:Left"); }));

  Peer& dave = joinRoom("Dave", "Numbers");
  // Bob's number 2 is free again but is not given out; Dave gets the next one after Carol's 3.
  EXPECT_EQ(dave.client->localActor(), 4);
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("userJoined:4"); }));

  ASSERT_TRUE(carol.client->setNickname("Cee"));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("nick:3:Cee") && carol.seen.saw("nick:3:Cee"); }));
  EXPECT_EQ(alice.client->user(3)->nickname, "Cee");

  // The room ends with its last user; a new room of that name numbers from 1 again.
  for (Peer* peer : {&alice, &carol, &dave}) ASSERT_TRUE(peer->client->leaveRoom());
  // All three leaves must be acknowledged before the name is free; otherwise the create below
  // could meet the old room.
  ASSERT_TRUE(pumpUntil(
      [&] { return alice.seen.saw("leftRoom") && carol.seen.saw("leftRoom") && dave.seen.saw("leftRoom"); }));
  ASSERT_TRUE(dave.client->createRoom("Numbers", privateRoomOptions(4)));
  ASSERT_TRUE(pumpUntil([&] { return dave.seen.saw("created"); }));
  EXPECT_EQ(dave.client->localActor(), 1);
}

TEST_F(RoomClientIntegration, PropertiesAreSharedByTheirOwnerAndTheLeaveNoticeCarriesTheLast) {
  Peer& alice = createRoom("Alice", "Props", privateRoomOptions(3));
  Peer& bob = joinRoom("Bob", "Props");
  Peer& carol = joinRoom("Carol", "Props");
  // Makes sure that everyone has seen everyone join before properties start to change.
  barrier({&alice, &bob, &carol});

  ASSERT_TRUE(bob.client->setLocalProperty("reason", "switchtoai"));
  // Read before any polling, so the echo cannot have arrived yet.
  EXPECT_FALSE(bob.client->localUser()->property("reason")) << "the local copy follows the server's echo";
  ASSERT_TRUE(pumpUntil(
      [&] { return alice.seen.saw("props:2") && bob.seen.saw("props:2") && carol.seen.saw("props:2"); }));
  for (Peer* peer : {&alice, &bob, &carol}) {
    EXPECT_EQ(peer->client->user(2)->property("reason"), "switchtoai");
    EXPECT_TRUE(peer->client->user(1)->customProperties.empty()) << "only the owner's properties change";
  }

  ASSERT_TRUE(bob.client->removeLocalProperty("reason"));
  // Setting gave the first notice and removing gives the second, so one more "props:2" has to be
  // counted for.
  ASSERT_TRUE(
      pumpUntil([&] { return alice.seen.count("props:2") == 2 && carol.seen.count("props:2") == 2; }));
  EXPECT_FALSE(alice.client->user(2)->property("reason"));

  PropertyUpdate tooMany;
  for (int i = 0; i < 17; ++i) tooMany.push_back({"k" + std::to_string(i), "v"});
  // The call itself succeeds; it is the server that finds 17 properties too many and answers with
  // a notice, and the client stays in its room.
  ASSERT_TRUE(bob.client->setLocalProperties(tooMany));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("opFailed:TOO_MANY_PROPERTIES"); }));
  EXPECT_TRUE(bob.client->inRoom());

  // Forgetting is local: the others keep what they know.
  ASSERT_TRUE(carol.client->setLocalProperty("reason", "x"));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("props:3") && bob.seen.saw("props:3"); }));
  // Clears only what Alice's client remembers of user 3; Bob's copy below is untouched.
  alice.client->forgetKnownProperties(3);
  EXPECT_TRUE(alice.client->user(3)->customProperties.empty());
  EXPECT_EQ(bob.client->user(3)->property("reason"), "x");

  // The last change goes out before the close, and the others read it in the leave notice.
  ASSERT_TRUE(carol.client->setLocalProperty("reason", "gameover"));
  carol.client->disconnect();
  EXPECT_FALSE(carol.client->isConnected());
  // Alice and Bob see a disconnect although Carol asked for it, because she closed the connection
  // without leaving the room first.
  ASSERT_TRUE(pumpUntil([&] {
    return alice.seen.saw("userLeft:3:Disconnected") && bob.seen.saw("userLeft:3:Disconnected") &&
           carol.seen.saw("disconnected:disconnect requested");
  }));
  EXPECT_EQ(carol.seen.events.back(), "disconnected:disconnect requested");
  // A disconnect the client asked for gives no "lost" notice; that one is kept for connections
  // ended from outside.
  EXPECT_FALSE(carol.seen.saw("lost:disconnect requested"));
  // The leaving user is gone from the user list by now, so its last properties can be read only
  // from the notice.
  for (Peer* peer : {&alice, &bob}) {
    ASSERT_EQ(peer->seen.leftUsers.size(), 1u);
    EXPECT_EQ(peer->seen.leftUsers[0].actorNumber, 3);
    EXPECT_EQ(peer->seen.leftUsers[0].property("reason"), "gameover");
    EXPECT_EQ(peer->client->userCount(), 2);
  }
}

TEST_F(RoomClientIntegration, TheMasterHandsOnAndTheLowestNumberTakesOverWhenTheMasterLeaves) {
  Peer& alice = createRoom("Alice", "Masters", privateRoomOptions(4));
  Peer& bob = joinRoom("Bob", "Masters");
  Peer& carol = joinRoom("Carol", "Masters");
  barrier({&alice, &bob, &carol});

  // Two refusals with different causes: Bob is not the master, and Alice, who is, names a user who
  // does not exist.
  ASSERT_TRUE(bob.client->setMasterClient(3));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("opFailed:NOT_MASTER"); }));
  ASSERT_TRUE(alice.client->setMasterClient(9));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("opFailed:NO_SUCH_USER"); }));

  ASSERT_TRUE(alice.client->setMasterClient(2));
  // The event reads new master, then old: "master:2:1" passes the role from 1 to 2.
  ASSERT_TRUE(pumpUntil([&] {
    return alice.seen.saw("master:2:1") && bob.seen.saw("master:2:1") && carol.seen.saw("master:2:1");
  }));
  EXPECT_TRUE(bob.client->isMasterClient());
  EXPECT_FALSE(alice.client->isMasterClient());
  EXPECT_TRUE(carol.client->isMaster(2));

  ASSERT_TRUE(bob.client->leaveRoom());
  // Users 1 and 3 remain, so the role goes back to Alice as the lowest number.
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("master:1:2") && carol.seen.saw("master:1:2"); }));
  for (Peer* peer : {&alice, &carol}) {
    // The order matters to a game that reacts to a master change: by then the user who left must
    // already be gone.
    auto& events = peer->seen.events;
    auto left = std::find(events.begin(), events.end(), "userLeft:2:Left");
    auto master = std::find(events.begin(), events.end(), "master:1:2");
    EXPECT_LT(left, master) << "the leave comes before the master change";
  }
  EXPECT_TRUE(alice.client->isMasterClient());
}

TEST_F(RoomClientIntegration, AnAwayUserExpiresAfterItsKeepAliveAndHandsTheMasterRoleOn) {
  // Runs on the second context, so that it can be frozen while the others go on.
  Peer& away = connectPeer("Away", VERSION, true);
  // Created by hand, since the createRoom helper would connect a new peer on the main context.
  ASSERT_TRUE(away.client->createRoom("KeepAlive", privateRoomOptions(3)));
  ASSERT_TRUE(pumpUntil([&] { return away.seen.saw("joined"); }));
  Peer& bob = joinRoom("Bob", "KeepAlive");
  Peer& carol = joinRoom("Carol", "KeepAlive");

  // The keep-alive is bounded by the server's maximum, and the client pings well within it.
  bob.client->setKeepAliveSeconds(1000);
  ASSERT_TRUE(pumpUntil(
      [&] { return bob.client->keepAliveSeconds() == bob.client->serverLimits().maxKeepAliveSeconds; }));
  // The request for 1000 seconds is cut down to the server's maximum.
  EXPECT_EQ(bob.client->keepAliveSeconds(), 60);
  // Short times make the test quick and also prove the pings: without them Bob and Carol would be
  // dropped during the long wait below.
  for (Peer* peer : {&bob, &carol}) peer->client->setKeepAliveSeconds(1);
  ASSERT_TRUE(pumpUntil(
      [&] { return bob.client->keepAliveSeconds() == 1 && carol.client->keepAliveSeconds() == 1; }));
  barrier({&away, &bob, &carol});

  // The app goes to the background: its last frames are pushed out, then it is polled no more.
  ASSERT_TRUE(away.client->setLocalProperty("reason", "switchtoai"));
  away.client->setKeepAliveSeconds(1);
  // Needed because nothing on this context runs after the next line; the property and the
  // one-second keep-alive would otherwise stay unsent.
  away.client->sendOutgoingNow();
  mPollAway = false;

  // More than the usual five seconds, as the keep-alive time has to run out before the server
  // acts.
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("userLeft:1:KeepAliveExpired"); }, 8s)) << mServer->log();
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.saw("master:2:1") && bob.seen.saw("master:2:1"); }));
  EXPECT_EQ(bob.seen.leftUsers.at(0).property("reason"), "switchtoai");
  EXPECT_TRUE(bob.client->isMasterClient());
  // Bob and Carol, polled, stayed past several of their one-second keep-alive times.
  for (Peer* peer : {&bob, &carol}) EXPECT_TRUE(peer->client->inRoom());

  // Back in the foreground, the away client learns that the server let it go.
  mPollAway = true;
  // The close has been waiting for the client, which handles it only now that its context is
  // polled again.
  ASSERT_TRUE(pumpUntil([&] { return away.seen.saw("disconnected:keep-alive expired"); }));
  EXPECT_TRUE(away.seen.saw("lost:keep-alive expired"));
  // Close codes from 4000 to 4999 are free for applications in the WebSocket protocol; here 4005
  // comes with an expired keep-alive.
  EXPECT_EQ(away.seen.lastDisconnect.closeCode, 4005);
  EXPECT_EQ(away.client->state(), RoomClientState::Disconnected);
}

// A suspended client (the app in the background, still polled as a desktop window is) says nothing and
// handles nothing: what arrives waits for the return and is then handled in the order it came.
TEST_F(RoomClientIntegration, ASuspendedClientHoldsWhatArrivesAndFallsSilentUntilItsKeepAliveEnds) {
  Peer& away = createRoom("Away", "Suspended", privateRoomOptions(2));
  Peer& bob = joinRoom("Bob", "Suspended");
  barrier({&away, &bob});
  // Counting events, not looking for a certain one, makes any early notice show.
  const std::size_t before = away.seen.events.size();

  // A short absence: nothing is lost and nothing comes early.
  away.client->setSuspended(true);
  for (const char* name : {"first", "second"}) ASSERT_TRUE(bob.client->sendRpc(RpcTarget::Others, name));
  // Success here is a wait that fails, so it always takes the full 300 milliseconds.
  EXPECT_FALSE(pumpUntil([&] { return away.seen.events.size() > before; }, 300ms));
  away.client->setSuspended(false);
  // On a loaded machine the calls may still be on their way when the client comes back.
  const std::vector<std::string> both{"first", "second"};
  // The result is ignored on purpose: if the wait times out, the comparison below fails and prints
  // the calls that did arrive.
  pumpUntil([&] { return withoutBarriers(away.seen.callNames()) == both; }, 5s);
  EXPECT_EQ(withoutBarriers(away.seen.callNames()), both);
  EXPECT_TRUE(away.client->inRoom());

  // A long one: the away client sends no pings, so the server lets it go after its keep-alive time; the
  // call sent before that and the connection's end wait for the return, in that order.
  away.client->setKeepAliveSeconds(1);
  // The new time must be confirmed before the client is suspended, because afterwards it handles
  // no answer.
  ASSERT_TRUE(pumpUntil([&] { return away.client->keepAliveSeconds() == 1; }));
  away.client->setSuspended(true);
  ASSERT_TRUE(bob.client->sendRpc(RpcTarget::Others, "third"));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("userLeft:1:KeepAliveExpired"); }, 8s)) << mServer->log();
  // "third" was sent while the client was suspended and has to wait, so only the first two calls
  // are known.
  EXPECT_EQ(withoutBarriers(away.seen.callNames()).size(), 2u);
  EXPECT_TRUE(away.client->inRoom()) << "nothing of the end is known before the return";
  away.client->setSuspended(false);
  // The server's close of the away connection may reach it after the notice reached Bob.
  pumpUntil([&] { return away.client->state() == RoomClientState::Disconnected; }, 5s);
  // All three calls are there although the connection has ended: what came before the close is
  // handled before it.
  EXPECT_EQ(withoutBarriers(away.seen.callNames()), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(away.seen.saw("lost:keep-alive expired"));
  EXPECT_TRUE(away.seen.saw("disconnected:keep-alive expired"));
  EXPECT_EQ(away.client->state(), RoomClientState::Disconnected);
}

TEST_F(RoomClientIntegration, OnlyTheMasterClosesAnotherUsersConnection) {
  Peer& alice = createRoom("Alice", "Close", privateRoomOptions(3));
  Peer& bob = joinRoom("Bob", "Close");
  Peer& carol = joinRoom("Carol", "Close");
  barrier({&alice, &bob, &carol});

  ASSERT_TRUE(bob.client->closeConnection(3));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("opFailed:NOT_MASTER"); }));
  // A close carried out in spite of the refusal would have reached everyone by the end of this
  // barrier, so the checks below are not too early.
  barrier({&alice, &bob, &carol});
  EXPECT_TRUE(carol.client->inRoom());
  EXPECT_EQ(alice.client->userCount(), 3);

  ASSERT_TRUE(alice.client->closeConnection(3));
  ASSERT_TRUE(pumpUntil([&] {
    return carol.seen.saw("disconnected:closed by the room's master") &&
           alice.seen.saw("userLeft:3:ClosedByMaster") && bob.seen.saw("userLeft:3:ClosedByMaster");
  }));
  // Ended from outside, so "lost" comes along with "disconnected", as it does for an expired
  // keep-alive.
  EXPECT_TRUE(carol.seen.saw("lost:closed by the room's master"));
  EXPECT_EQ(carol.seen.lastDisconnect.closeCode, 4007);
  // Shows that the room still carries calls for the two who remain.
  barrier({&alice, &bob});
}

TEST_F(RoomClientIntegration, RemoteCallsReachTheirTargetsStampedWithTheSender) {
  Peer& alice = createRoom("Alice", "Calls", privateRoomOptions(3));
  Peer& bob = joinRoom("Bob", "Calls");
  Peer& carol = joinRoom("Carol", "Calls");
  barrier({&alice, &bob, &carol});
  // Drops the barrier's calls, so the lists compared at the end start empty.
  for (Peer* peer : {&alice, &bob, &carol}) peer->seen.calls.clear();

  // To all: the sender runs it at once, inside the call.
  ASSERT_TRUE(alice.client->sendRpc(RpcTarget::All, "onPlayersFound"));
  // Read without polling in between, which proves that the sender's own run happens inside
  // sendRpc.
  EXPECT_EQ(alice.seen.events.back(), "rpc:onPlayersFound:1");
  ASSERT_TRUE(pumpUntil(
      [&] { return bob.seen.saw("rpc:onPlayersFound:1") && carol.seen.saw("rpc:onPlayersFound:1"); }));

  // To the others, with a card as three ints.
  ASSERT_TRUE(
      bob.client->sendRpc(RpcTarget::Others, "onCardDroppedByOtherPlayer",
                          RpcArgumentWriter().writeInt(2).writeInt(13).writeInt(3).writeInt(1).take()));
  ASSERT_TRUE(pumpUntil([&] {
    return alice.seen.saw("rpc:onCardDroppedByOtherPlayer:2") &&
           carol.seen.saw("rpc:onCardDroppedByOtherPlayer:2");
  }));
  // Arguments carry no names, so they must be read in the order they were written: the seat, then
  // the three ints of the card.
  RpcArgumentReader card(carol.seen.calls.back().arguments);
  EXPECT_EQ(card.readInt(), 2);
  EXPECT_EQ(card.readInt(), 13);
  EXPECT_EQ(card.readInt(), 3);
  EXPECT_EQ(card.readInt(), 1);
  EXPECT_TRUE(card.atEnd());
  EXPECT_EQ(carol.seen.calls.back().target, RpcTarget::Others);

  // To the master, from another user; and from the master itself, which runs it at once and sends nothing.
  ASSERT_TRUE(
      carol.client->sendRpc(RpcTarget::MasterClient, "cardAddedAck", RpcArgumentWriter().writeInt(3).take()));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("rpc:cardAddedAck:3"); }));
  ASSERT_TRUE(alice.client->sendRpc(RpcTarget::MasterClient, "dealACK"));
  EXPECT_EQ(alice.seen.events.back(), "rpc:dealACK:1");

  // All via the server: the sender waits for its own copy.
  ASSERT_TRUE(bob.client->sendRpc(RpcTarget::AllViaServer, "announceResults"));
  // Nothing has been polled since the call, so a copy seen here could only have been run locally.
  EXPECT_FALSE(bob.seen.saw("rpc:announceResults:2"));
  ASSERT_TRUE(pumpUntil([&] {
    return alice.seen.saw("rpc:announceResults:2") && bob.seen.saw("rpc:announceResults:2") &&
           carol.seen.saw("rpc:announceResults:2");
  }));

  // Gives a call that went to a wrong target or was sent twice time to arrive, so the exact lists
  // below would show it.
  barrier({&alice, &bob, &carol});
  EXPECT_EQ(withoutBarriers(alice.seen.callNames()),
            (std::vector<std::string>{"onPlayersFound", "onCardDroppedByOtherPlayer", "cardAddedAck",
                                      "dealACK", "announceResults"}));
  // Bob lacks his own call to the others and both calls to the master.
  EXPECT_EQ(withoutBarriers(bob.seen.callNames()),
            (std::vector<std::string>{"onPlayersFound", "announceResults"}));
  EXPECT_EQ(withoutBarriers(carol.seen.callNames()),
            (std::vector<std::string>{"onPlayersFound", "onCardDroppedByOtherPlayer", "announceResults"}));

  // Refused locally: no name, a frame over the server's limit, the master target cached, no room.
  EXPECT_FALSE(bob.client->sendRpc(RpcTarget::All, ""));
  // At four bytes each, these ints alone fill the server's limit and leave no space for the rest
  // of the frame.
  std::vector<int> huge(bob.client->serverLimits().maxFrameBytes / 4, 7);
  EXPECT_FALSE(bob.client->sendRpc(RpcTarget::Others, "setCardIndices",
                                   RpcArgumentWriter().writeIntArray(huge).take()));
  EXPECT_FALSE(bob.client->sendRpc(RpcTarget::MasterClient, "x", {}, true));
  Peer& lobby = connectPeer("Lobby");
  EXPECT_FALSE(lobby.client->sendRpc(RpcTarget::All, "x"));
  // The refused calls must not have harmed the connection: Bob still sends and receives in the
  // room.
  barrier({&alice, &bob, &carol});
  EXPECT_TRUE(bob.client->inRoom());
}

TEST_F(RoomClientIntegration, ConcurrentSendersAreSeenInTheSameOrderByEveryone) {
  Peer& alice = createRoom("Alice", "Order", privateRoomOptions(3));
  Peer& bob = joinRoom("Bob", "Order");
  Peer& carol = joinRoom("Carol", "Order");
  barrier({&alice, &bob, &carol});
  for (Peer* peer : {&alice, &bob, &carol}) peer->seen.calls.clear();

  constexpr int PER_SENDER = 40;
  // The senders take turns, so the server receives from two connections at once and has to settle
  // on one order.
  for (int i = 0; i < PER_SENDER; ++i) {
    ASSERT_TRUE(bob.client->sendRpc(RpcTarget::AllViaServer, "b" + std::to_string(i)));
    ASSERT_TRUE(carol.client->sendRpc(RpcTarget::AllViaServer, "c" + std::to_string(i)));
  }
  // Two senders with 40 calls each: everyone must have 80, the senders included.
  ASSERT_TRUE(pumpUntil([&] {
    for (Peer* peer : {&alice, &bob, &carol})
      if (peer->seen.calls.size() < 2 * PER_SENDER) return false;
    return true;
  }));
  // Which order the server chose does not matter; Alice's serves as the measure for the other two.
  const auto order = alice.seen.callNames();
  EXPECT_EQ(bob.seen.callNames(), order);
  EXPECT_EQ(carol.seen.callNames(), order);
  int nextB = 0, nextC = 0;
  for (const auto& name : order) {
    // The first letter tells the sender and picks its counter; b and c may mix freely, but b0 must
    // come before b1.
    int& next = name[0] == 'b' ? nextB : nextC;
    EXPECT_EQ(name.substr(1), std::to_string(next++)) << "each sender's calls keep their order";
  }
}

TEST_F(RoomClientIntegration, CachedCallsReachLaterJoinersUntilTheirSenderLeaves) {
  Peer& alice = createRoom("Alice", "Cache", privateRoomOptions(4));
  Peer& bob = joinRoom("Bob", "Cache");
  // The last argument asks the room to keep the call for users who join later.
  ASSERT_TRUE(bob.client->sendRpc(RpcTarget::Others, "sendPlayerInfo",
                                  RpcArgumentWriter().writeString("Bob").take(), true));
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("rpc:sendPlayerInfo:2"); }));
  // Comes from another sender and after Bob's call, so both the order and the owner of cached
  // calls can be checked.
  ASSERT_TRUE(alice.client->sendRpc(RpcTarget::All, "setCardIndices", {}, true));

  Peer& carol = joinRoom("Carol", "Cache");
  ASSERT_TRUE(pumpUntil([&] { return carol.seen.calls.size() == 2; }));
  // Only events from "joined" on are compared: cached calls must follow the join and come in the
  // order they were sent.
  auto joined = std::find(carol.seen.events.begin(), carol.seen.events.end(), "joined");
  EXPECT_EQ(std::vector<std::string>(joined, carol.seen.events.end()),
            (std::vector<std::string>{"joined", "rpc:sendPlayerInfo:2", "rpc:setCardIndices:1"}));

  // The room drops a leaving user's cached calls.
  ASSERT_TRUE(bob.client->leaveRoom());
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("userLeft:2:Left"); }));
  Peer& dave = joinRoom("Dave", "Cache");
  ASSERT_TRUE(pumpUntil([&] { return dave.seen.saw("rpc:setCardIndices:1"); }));
  // Bob's cached call, had it been kept, would have reached Dave by the end of this barrier.
  barrier({&alice, &carol, &dave});
  EXPECT_EQ(withoutBarriers(dave.seen.callNames()), (std::vector<std::string>{"setCardIndices"}));
}

TEST_F(RoomClientIntegration, DisconnectsAreNoticedAndTheServerKeepsServingTheOthers) {
  Peer& alice = createRoom("Alice", "Drops", privateRoomOptions(4));
  Peer& bob = joinRoom("Bob", "Drops");
  Peer& carol = joinRoom("Carol", "Drops");
  barrier({&alice, &bob, &carol});

  bob.client->disconnect();
  // disconnect only begins the closing; until its notice arrives the client refuses to connect
  // again.
  EXPECT_FALSE(bob.client->connect({mServer->url("/rooms", "ws"), VERSION, "Bob"}))
      << "not before the disconnect is done";
  ASSERT_TRUE(pumpUntil([&] {
    return bob.seen.saw("disconnected:disconnect requested") && alice.seen.saw("userLeft:2:Disconnected");
  }));

  // Dropped without a close (the process died): the others see it as a disconnect.
  carol.client.reset();
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("userLeft:3:Disconnected"); }));
  EXPECT_EQ(alice.client->userCount(), 1);

  // The same client connects again and meets the room again.
  bob.seen.events.clear();
  ASSERT_TRUE(bob.client->connect({mServer->url("/rooms", "ws"), VERSION, "Bob"}));
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("lobby"); }));
  ASSERT_TRUE(bob.client->joinRoom("Drops"));
  // Number 4, since the room remembers that 1 to 3 were given out; Bob returns as a new user.
  ASSERT_TRUE(pumpUntil([&] { return bob.seen.saw("joined") && alice.seen.saw("userJoined:4"); }));
  barrier({&alice, &bob});
}

TEST_F(RoomClientIntegration, AGameMayDestroyTheClientInsideANotice) {
  Peer& alice = createRoom("Alice", "Destroy", privateRoomOptions(4));
  Peer& bob = joinRoom("Bob", "Destroy");
  // Inside the local run of its own call to all.
  bob.seen.after = [&](const std::string& event) {
    // Only the client is destroyed; the recorder whose hook is running belongs to the Peer and
    // lives on.
    if (event == "rpc:bye:2") bob.client.reset();
  };
  // The client is gone before this call returns, so sendRpc must still give its result without
  // touching the object again.
  ASSERT_TRUE(bob.client->sendRpc(RpcTarget::All, "bye"));
  EXPECT_EQ(bob.client, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return alice.seen.saw("userLeft:2:Disconnected"); }));

  // Between onCreatedRoom and onJoinedRoom of a frame being handled.
  Peer& carol = connectPeer("Carol");
  carol.seen.after = [&](const std::string& event) {
    if (event == "created") carol.client.reset();
  };
  ASSERT_TRUE(carol.client->createRoom("Destroy2", privateRoomOptions(2)));
  // The condition reads the pointer and not the client, because the client disappears in the
  // middle of the polling.
  ASSERT_TRUE(pumpUntil([&] { return carol.client == nullptr; }));
  // One frame brings both notices, so the client has to notice its own end between them and drop
  // the second.
  EXPECT_FALSE(carol.seen.saw("joined"));
  barrier({&alice});
}

TEST_F(RoomClientIntegration, ConnectFailuresArriveAsNoticesWithAClearCode) {
  unsigned short closedPort = 0;
  {
    boost::asio::io_context probe;
    // Port 0 lets the system choose a free port; at the end of the block the acceptor closes,
    // which leaves a number nobody listens on.
    boost::asio::ip::tcp::acceptor acceptor(probe, {boost::asio::ip::make_address("127.0.0.1"), 0});
    closedPort = acceptor.local_endpoint().port();
  }
  const std::string port = std::to_string(mServer->port());
  struct Case {
    std::string url;
    std::string expected;
  };
  // One case for each stage of connecting: the address itself, the TCP connection, TLS against a
  // server that speaks plain text, and the upgrade on a path that is not served.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + port + "/rooms", "connectFailed:invalid address"},
      {"ws://127.0.0.1:" + std::to_string(closedPort) + "/rooms", "connectFailed:connect failed"},
      {"wss://127.0.0.1:" + port + "/rooms", "connectFailed:TLS failed"},
      {"ws://127.0.0.1:" + port + "/not-rooms", "connectFailed:WebSocket upgrade failed"},
  };
  for (const auto& c : cases) {
    // A new peer for each case, so its event list holds nothing of the case before.
    Peer peer(mIo);
    // True even for the invalid address: connect reports only that the attempt began, and the
    // failure comes as a notice.
    ASSERT_TRUE(peer.client->connect({c.url, VERSION, "Nobody"}));
    ASSERT_TRUE(pumpUntil([&] { return peer.seen.saw("disconnected:connect failed"); })) << c.url;
    // Exactly two notices, the cause first; "lost" is not among them, as there was no connection
    // to lose.
    EXPECT_EQ(peer.seen.events, (std::vector<std::string>{c.expected, "disconnected:connect failed"}))
        << c.url;
    EXPECT_EQ(peer.client->state(), RoomClientState::Disconnected);
  }
}

}  // namespace
}  // namespace rummy::platform
