// The online session against a real rummy-server on a free loopback port. Each peer is an engine of its
// own (its own virtual clock and io_context) with a session on an object and a recording table; the test
// steps every engine, so waits are asserted in virtual seconds. Every loop is bounded in real time.

#include "online/OnlineSession.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>

#include "OnlineTableRecorder.h"
#include "online/OnlineTexts.h"
#include "online/RoomNames.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/rooms/RoomClient.h"
#include "support/ServerProcess.h"

namespace rummy::online {
namespace {

using namespace std::chrono_literals;
using testing::OnlineTableRecorder;

struct Peer {
  Peer(int mode, int seats) {
    session = &engine.createObject("GameManager").addComponent<OnlineSession>();
    session->mTable = &table;
    table.session = session;
    table.mode = mode;
    table.total = seats;
  }
  platform::Engine engine;
  OnlineTableRecorder table;
  OnlineSession* session = nullptr;
};

class OnlineSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mServer = std::make_unique<rummy::testing::ServerProcess>(
        ROOM_SERVER_BINARY, std::vector<std::string>{"--data", (mFolder.path() / "data").string()},
        mFolder.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
    OnlineSession::mRoomsUrl = mServer->url("/rooms", "ws");
  }

  Peer& addPeer(int mode, int seats) {
    mPeers.push_back(std::make_unique<Peer>(mode, seats));
    return *mPeers.back();
  }

  // Steps every peer by `dt` virtual seconds a frame until `done` or the real-time limit; the local seats
  // play their turns as they come.
  bool pumpUntil(const std::function<bool()>& done, double dt = 0.0, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      for (auto& peer : mPeers) {
        peer->engine.step(dt);
        peer->table.now = peer->engine.time().now();
        peer->table.playOwnTurn();
        if (dt == 0.0) peer->engine.io().run_for(1ms);
      }
    }
    return true;
  }

  // Advances virtual time by `seconds` in steps of one second, letting the network settle in each.
  void advance(double seconds) {
    for (int k = 0; k < static_cast<int>(seconds); ++k) {
      pumpUntil([] { return false; }, 0.0, 20ms);
      for (auto& peer : mPeers) peer->engine.step(1.0);
    }
  }

  bool connected(Peer& peer) { return peer.session->client().inRoom(); }

  // A user who searches a random table of `seats` and is in a room.
  Peer& searcher(int seats) {
    Peer& peer = addPeer(Constants::MULTIPLAYER, seats);
    peer.session->initPhoton();
    EXPECT_TRUE(pumpUntil([&] { return connected(peer); }));
    return peer;
  }

  // A friend who joins `creator`'s private table by its code.
  Peer& joinByCode(const Peer& creator, int seats) {
    Peer& friendPeer = addPeer(Constants::PRIVATE_TABLE, seats);
    friendPeer.session->mRoomCode = creator.session->mRoomCode;
    friendPeer.session->initPhoton();
    return friendPeer;
  }

  platform::testing::TempFolder mFolder;
  std::unique_ptr<rummy::testing::ServerProcess> mServer;
  std::vector<std::unique_ptr<Peer>> mPeers;
};

TEST_F(OnlineSessionTest, AloneAfterTwentySecondsTheTableIsFilledAndTheRoomLeftSilently) {
  Peer& alone = searcher(4);
  const auto* room = alone.session->client().room();
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->name.starts_with(RANDOM_ROOM_PREFIX));
  EXPECT_EQ(room->maxUsers, 4);
  EXPECT_EQ(room->customProperties.at("RUMMY"), "4");
  advance(19);
  EXPECT_FALSE(alone.table.saw("fake")) << "the wait runs 20 s";
  advance(1);
  ASSERT_TRUE(pumpUntil([&] { return !alone.session->isConnected(); }));
  EXPECT_EQ(alone.table.calls, (std::vector<std::string>{"fake"}));
  // Out of the room, the filled table's results are announced to itself.
  alone.session->announceAllDeclarations();
  EXPECT_EQ(alone.table.calls, (std::vector<std::string>{"fake", "results"}));
}

TEST_F(OnlineSessionTest, TwoUsersAtAFourSeatTableStartAfterTheWaitWithComputerSeatsThreeAndFour) {
  Peer& master = searcher(4);
  Peer& joiner = searcher(4);
  EXPECT_EQ(joiner.session->client().room()->name, master.session->client().room()->name);
  EXPECT_FALSE(joiner.session->isMasterClient());
  advance(20);
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("dealt") && joiner.table.saw("dealt"); }));
  for (Peer* peer : {&master, &joiner}) {
    ASSERT_EQ(peer->table.seated.size(), 4u);
    EXPECT_EQ(peer->table.seated[0].mSeatID, 1);
    EXPECT_TRUE(peer->table.seated[0].isLocal);
  }
  EXPECT_EQ(master.table.localSeat(), 1);
  EXPECT_EQ(joiner.table.localSeat(), 2);
  for (int id : {3, 4}) {
    EXPECT_TRUE(master.session->seat(id)->mIsAI);
    EXPECT_TRUE(joiner.session->seat(id)->mIsAI);
  }
  EXPECT_EQ(master.table.indices, joiner.table.indices);
  // Closed for the table: the service's answer may come after the deal has reached both.
  EXPECT_TRUE(pumpUntil([&] { return !master.session->client().room()->isOpen; }));
  // The deal acknowledged by both, the master's seat plays first on both.
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && joiner.table.saw("first 1"); }));
}

TEST_F(OnlineSessionTest, TurnsTravelAndAreAcknowledgedUntilEveryPeerHoldsTheSameTable) {
  Peer& master = searcher(4);
  Peer& joiner = searcher(4);
  advance(20);
  // Seats 1 and 2 are users, 3 and 4 the master's computer seats: two rounds of the table.
  const auto turns = [](Peer& peer) {
    return std::count_if(peer.table.calls.begin(), peer.table.calls.end(),
                         [](const std::string& c) { return c.starts_with("turn "); });
  };
  ASSERT_TRUE(pumpUntil([&] { return turns(master) >= 8 && turns(joiner) >= 8; }))
      << turns(master) << " " << turns(joiner);
  // The users stop; the computer seats play on up to the next user's turn, where both tables come to rest.
  master.table.startsTurns = joiner.table.startsTurns = false;
  const auto atRest = [](Peer& peer) {
    const round::Round& r = *peer.table.round;
    return r.turnSeat() <= 2 && !r.seat(r.turnSeat()).drawnThisTurn;
  };
  ASSERT_TRUE(pumpUntil([&] {
    return atRest(master) && atRest(joiner) &&
           master.table.round->turnSeat() == joiner.table.round->turnSeat();
  }));
  for (int seat = 1; seat <= 4; ++seat)
    EXPECT_EQ(master.table.round->hand(seat), joiner.table.round->hand(seat)) << seat;
  EXPECT_EQ(master.table.round->places().closedDeck(), joiner.table.round->places().closedDeck());
  EXPECT_EQ(master.table.refused, 0);
  EXPECT_EQ(joiner.table.refused, 0);
  std::vector<std::string> masterTurns, joinerTurns;
  for (const auto& c : master.table.calls)
    if (c.starts_with("turn ")) masterTurns.push_back(c);
  for (const auto& c : joiner.table.calls)
    if (c.starts_with("turn ")) joinerTurns.push_back(c);
  masterTurns.resize(8);
  joinerTurns.resize(8);
  EXPECT_EQ(masterTurns, (std::vector<std::string>{"turn 2", "turn 3", "turn 4", "turn 1", "turn 2", "turn 3",
                                                   "turn 4", "turn 1"}));
  EXPECT_EQ(joinerTurns, masterTurns);
}

TEST_F(OnlineSessionTest, AUserWhoLeavesDuringTheDealIsNoLongerAwaitedForTheFirstTurn) {
  Peer& master = searcher(3);
  Peer& dealt = searcher(3);
  Peer& leaver = addPeer(Constants::MULTIPLAYER, 3);
  leaver.table.acksDeal = false;
  leaver.session->initPhoton();  // the third fills the room: the table starts at once
  ASSERT_TRUE(pumpUntil(
      [&] { return master.table.saw("dealt") && dealt.table.saw("dealt") && leaver.table.saw("dealt"); }));
  advance(5);
  EXPECT_FALSE(master.table.saw("first 1")) << "the master waits for every user's deal";
  EXPECT_EQ(master.session->mDealAck, 2);
  leaver.session->disconnect("", false);
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && dealt.table.saw("first 1"); }));
  EXPECT_TRUE(master.table.saw("left 3"));
  EXPECT_EQ(master.session->mNumOfActivePlayers, 2);
  EXPECT_EQ(master.session->mDealAck, 2);
}

// The master waits for every other user's acknowledgement of a discard before it passes the turn; a user
// whose app went away holds it, and once that user is gone the turn passes at once.
TEST_F(OnlineSessionTest, ADepartureEndsTheWaitForAcknowledgementsThatWillNeverCome) {
  Peer& master = searcher(3);
  Peer& other = searcher(3);
  Peer& away = addPeer(Constants::MULTIPLAYER, 3);
  master.table.playsOwnSeat = other.table.playsOwnSeat = away.table.playsOwnSeat = false;
  away.session->initPhoton();  // the third fills the room: the table starts at once
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && away.table.saw("first 1"); }));
  away.session->client().setSuspended(true);
  master.table.playsOwnSeat = true;
  ASSERT_TRUE(pumpUntil([&] { return other.table.round->turnSeat() == 2; }));
  advance(5);
  EXPECT_FALSE(master.table.saw("turn 2")) << "the turn waits for the away user's acknowledgement";
  away.session->disconnect("", false);
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("turn 2") && other.table.saw("turn 2"); }));
  EXPECT_TRUE(master.table.saw("left 3"));
  EXPECT_EQ(master.table.refused, 0);
}

TEST_F(OnlineSessionTest, AForgedMoveFromAnotherUsersPeerChangesNothing) {
  Peer& master = searcher(2);
  Peer& joiner = addPeer(Constants::MULTIPLAYER, 2);
  joiner.session->initPhoton();
  // Full at two: no wait.
  master.table.playsOwnSeat = joiner.table.playsOwnSeat = false;
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && joiner.table.saw("first 1"); }));
  const round::Round before = *master.table.round;
  auto& forger = joiner.session->client();
  // The joiner claims the master's seat takes a card, plays the master, and discards a card it lacks.
  const Card masterCard = master.table.round->hand(1).front();
  ASSERT_TRUE(
      forger.sendRpc(platform::RpcTarget::Others, "onNewCardTaken", encodePeerMessage(OnNewCardTaken{1})));
  ASSERT_TRUE(
      forger.sendRpc(platform::RpcTarget::Others, "setPlayerTurn", encodePeerMessage(SetPlayerTurn{2})));
  ASSERT_TRUE(
      forger.sendRpc(platform::RpcTarget::Others, "onCardDroppedByOtherPlayer",
                     encodePeerMessage(OnCardDroppedByOtherPlayer{
                         2, masterCard.mFaceValue, static_cast<int>(masterCard.mSymbol), masterCard.mDeck})));
  ASSERT_TRUE(forger.sendRpc(platform::RpcTarget::Others, "setPlayerTurn", {1, 2, 3}));
  // A round trip of a real message after the forged ones: they have all arrived once it has.
  joiner.session->setPlayerInfo(2, 1, "Joiner", "");
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("profile 2 Joiner"); }));
  EXPECT_EQ(master.table.round->hand(1), before.hand(1));
  EXPECT_EQ(master.table.round->hand(2), before.hand(2));
  EXPECT_FALSE(master.table.saw("turn 2"));
}

TEST_F(OnlineSessionTest, ARandomTablesRoomIsNotOpenedAgainAtTheResultsSoALaterSearcherMeetsAfresh) {
  Peer& master = searcher(4);
  Peer& joiner = searcher(4);
  advance(20);
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("dealt") && joiner.table.saw("dealt"); }));
  ASSERT_TRUE(pumpUntil([&] { return !master.session->client().room()->isOpen; }));
  master.session->reopenRoom();
  // A round trip of a real message: the room's state would have changed by the time it is back.
  joiner.session->setPlayerInfo(2, 1, "Joiner", "");
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("profile 2 Joiner"); }));
  const auto* room = joiner.session->client().room();
  ASSERT_TRUE(room);
  EXPECT_FALSE(room->isOpen);
  EXPECT_FALSE(room->isVisible);
  Peer& later = searcher(4);
  EXPECT_NE(later.session->client().room()->name, master.session->client().room()->name);
  EXPECT_TRUE(later.session->isMasterClient());
}

TEST_F(OnlineSessionTest, APrivateTableIsCreatedUnderAFiveDigitCodeAndJoinedByIt) {
  Peer& creator = addPeer(Constants::PRIVATE_TABLE, 2);
  creator.session->initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return connected(creator); }));
  const std::string code = creator.session->mRoomCode;
  ASSERT_EQ(code.size(), 5u);
  EXPECT_EQ(creator.table.calls, (std::vector<std::string>{"code " + code}));
  EXPECT_EQ(creator.session->TIME_OUT, 120);

  Peer& joiner = joinByCode(creator, 4);  // a joiner adopts the room's size
  ASSERT_TRUE(pumpUntil([&] { return creator.table.saw("dealt") && joiner.table.saw("dealt"); }));
  EXPECT_EQ(joiner.table.total, 2);
  EXPECT_TRUE(creator.table.saw("closeShare"));
  EXPECT_EQ(creator.table.indices, joiner.table.indices);

  // Closed for the table; at the results the master (only) opens and lists it again for the rematch.
  ASSERT_TRUE(creator.session->client().room());
  EXPECT_TRUE(pumpUntil([&] { return !creator.session->client().room()->isOpen; }));
  joiner.session->reopenRoom();
  creator.session->reopenRoom();
  EXPECT_TRUE(pumpUntil([&] {
    const auto* room = joiner.session->client().room();
    return room && room->isOpen && room->isVisible;
  }));
}

TEST_F(OnlineSessionTest, AnUnknownCodeIsReportedAsAWrongCode) {
  Peer& joiner = addPeer(Constants::PRIVATE_TABLE, 2);
  joiner.session->mRoomCode = "54321";
  joiner.session->initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return !joiner.table.calls.empty() && !joiner.session->isConnected(); }));
  EXPECT_EQ(joiner.table.calls, (std::vector<std::string>{"wrongCode"}));
}

TEST_F(OnlineSessionTest, APrivateWaitIsLoweredToNinetyByTheFirstJoinerAndThenGivesUp) {
  Peer& creator = addPeer(Constants::PRIVATE_TABLE, 3);
  creator.session->initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return connected(creator); }));
  // Nothing comes over the network while the creator waits: its seconds pass without a pause for it.
  for (int k = 0; k < 30; ++k)
    for (auto& peer : mPeers) peer->engine.step(1.0);
  joinByCode(creator, 3);
  ASSERT_TRUE(pumpUntil([&] { return creator.session->TIME_OUT == 90; }));
  for (int k = 0; k < 59; ++k)
    for (auto& peer : mPeers) peer->engine.step(1.0);
  EXPECT_FALSE(creator.table.saw("nobodyCame"));
  advance(1);
  ASSERT_TRUE(pumpUntil([&] { return creator.table.saw("nobodyCame") && !creator.session->isConnected(); }));
  // The creator gives up; the joiner, who had started with the two of them, sees the creator leave.
  EXPECT_EQ(creator.table.calls.back(), "nobodyCame");
  EXPECT_FALSE(creator.table.saw("disconnected")) << "one message for one failure";
}

TEST_F(OnlineSessionTest, AJoinerAfterTheLoweredLimitLeavesItBehindAndOnlyAFullTableStarts) {
  Peer& creator = addPeer(Constants::PRIVATE_TABLE, 3);
  creator.session->initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return connected(creator); }));
  // Nothing comes over the network while the creator waits: its seconds pass without a pause for it.
  for (int k = 0; k < 95; ++k)
    for (auto& peer : mPeers) peer->engine.step(1.0);
  Peer& late = joinByCode(creator, 3);
  ASSERT_TRUE(pumpUntil([&] { return creator.session->TIME_OUT == 90 && connected(late); }));
  // Past 120: the count passed 90 before the limit came down, so it never equals it.
  for (int k = 0; k < 40; ++k)
    for (auto& peer : mPeers) peer->engine.step(1.0);
  EXPECT_TRUE(creator.table.calls.size() == 1) << creator.table.calls.back();
  Peer& third = joinByCode(creator, 3);
  ASSERT_TRUE(pumpUntil(
      [&] { return creator.table.saw("dealt") && late.table.saw("dealt") && third.table.saw("dealt"); }));
}

TEST_F(OnlineSessionTest, OfTwoRoomsMadeAtOnceTheNewerOneMovesToTheOlder) {
  // Another searcher's room, made a moment earlier.
  boost::asio::io_context io;
  platform::RoomClient other(io);
  ASSERT_TRUE(other.connect({mServer->url("/rooms", "ws"), std::string(GAME_VERSION), "other"}));
  const auto pumpOther = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) io.run_for(2ms);
    return done();
  };
  ASSERT_TRUE(pumpOther([&] { return other.inLobby(); }));
  platform::RoomOptions options;
  options.maxUsers = 2;
  options.customProperties = {{"RUMMY", "2"}};
  options.lobbyProperties = {"RUMMY"};
  ASSERT_TRUE(other.createRoom("CBRoom1", options));
  ASSERT_TRUE(pumpOther([&] { return other.inRoom(); }));

  // This searcher found no room either and made its own.
  Peer& late = addPeer(Constants::OFFLINE, 2);
  late.session->initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return late.session->client().inLobby(); }));
  late.table.mode = Constants::MULTIPLAYER;
  late.session->mExpectedPlayerCount = 2;
  late.session->connectToOrCreateRoom();
  ASSERT_TRUE(pumpUntil([&] {
    io.run_for(1ms);
    return connected(late) && late.session->client().room()->name == "CBRoom1";
  }));
  EXPECT_FALSE(late.session->isMasterClient());
}

// The master passes a turn only when its own round has it: a user who passes the turn on from its seat
// during the master's turn, or acknowledges a discard nobody made while the master holds 14 cards, changes
// nothing; the real discard passes the turn, once.
TEST_F(OnlineSessionTest, ATurnMessageThatDisagreesWithTheMastersRoundIsRefused) {
  Peer& master = searcher(3);
  Peer& forger = searcher(3);
  master.table.playsOwnSeat = forger.table.playsOwnSeat = false;
  advance(20);  // two users and the computer seat 3
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && forger.table.saw("first 1"); }));
  auto& client = forger.session->client();
  // A real message after the forged ones: they have all arrived once it has.
  const auto roundTrip = [&](const std::string& name) {
    forger.session->setPlayerInfo(2, 1, name, "");
    return pumpUntil([&] { return master.table.saw("profile 2 " + name); });
  };
  const auto turnsOf = [&](int seat) {
    return std::count(master.table.calls.begin(), master.table.calls.end(), "turn " + std::to_string(seat));
  };

  ASSERT_TRUE(
      client.sendRpc(platform::RpcTarget::MasterClient, "setNextTurn", encodePeerMessage(SetNextTurn{2})));
  ASSERT_TRUE(roundTrip("a"));
  EXPECT_EQ(turnsOf(3), 0) << "the master's round has no turn of seat 3";

  ASSERT_TRUE(master.table.apply(round::TakeDeckTop{1}));
  master.session->onDeckCardTaken(1);
  ASSERT_TRUE(client.sendRpc(platform::RpcTarget::MasterClient, "cardDiscardedAck",
                             encodePeerMessage(CardDiscardedAck{1})));
  ASSERT_TRUE(roundTrip("b"));
  EXPECT_EQ(turnsOf(2), 0) << "the master has not discarded";
  EXPECT_EQ(master.table.round->hand(1).size(), 14u);

  master.table.playsOwnSeat = true;
  ASSERT_TRUE(pumpUntil([&] { return forger.table.saw("turn 2"); }));
  ASSERT_TRUE(client.sendRpc(platform::RpcTarget::MasterClient, "cardDiscardedAck",
                             encodePeerMessage(CardDiscardedAck{1})));
  ASSERT_TRUE(roundTrip("c"));
  EXPECT_EQ(turnsOf(2), 1);
  EXPECT_EQ(turnsOf(3), 0);
  EXPECT_EQ(master.table.refused, 0);
}

// Of a discard's acknowledgements each user who owes one counts once: a second one from the same user
// does not stand in for a user whose app is away.
TEST_F(OnlineSessionTest, AnAcknowledgementCountsOnlyFromAUserWhoOwesItAndOnlyOnce) {
  Peer& master = searcher(3);
  Peer& held = searcher(3);
  Peer& forger = addPeer(Constants::MULTIPLAYER, 3);
  master.table.playsOwnSeat = held.table.playsOwnSeat = forger.table.playsOwnSeat = false;
  forger.session->initPhoton();  // the third fills the room: the table starts at once
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && forger.table.saw("first 1"); }));
  held.session->client().setSuspended(true);
  master.table.playsOwnSeat = true;
  ASSERT_TRUE(pumpUntil([&] { return forger.table.round->turnSeat() == 2; }));
  auto& client = forger.session->client();
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(client.sendRpc(platform::RpcTarget::MasterClient, "cardDiscardedAck",
                               encodePeerMessage(CardDiscardedAck{1})));
  forger.session->setPlayerInfo(3, 1, "Forger", "");
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("profile 3 Forger"); }));
  EXPECT_FALSE(master.table.saw("turn 2")) << "the away user's acknowledgement is still owed";
  held.session->client().setSuspended(false);
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("turn 2") && held.table.saw("turn 2"); }));
}

// The count of declarations a peer sends is bounded by the table: past it, the next declaration's count
// would overflow.
TEST_F(OnlineSessionTest, ADeclarationCountBeyondTheTableIsRefused) {
  Peer& master = searcher(2);
  Peer& forger = addPeer(Constants::MULTIPLAYER, 2);
  forger.session->initPhoton();
  master.table.playsOwnSeat = forger.table.playsOwnSeat = false;
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("first 1") && forger.table.saw("first 1"); }));
  const MeldArrays hand = flattenMelds({Meld(forger.table.round->hand(2))});
  for (int count : {3, 0, -1, std::numeric_limits<int>::max()})
    ASSERT_TRUE(forger.session->client().sendRpc(platform::RpcTarget::Others, "declarePlayer",
                                                 encodePeerMessage(DeclarePlayer{2, hand, count})));
  forger.session->setPlayerInfo(2, 1, "Forger", "");
  ASSERT_TRUE(pumpUntil([&] { return master.table.saw("profile 2 Forger"); }));
  EXPECT_EQ(master.session->mNumOfPlayersDeclared, 0);
  EXPECT_FALSE(master.table.saw("declared 2"));
  master.session->declareShow(1, {}, 1);
  EXPECT_EQ(master.session->mNumOfPlayersDeclared, 1);
}

}  // namespace
}  // namespace rummy::online
