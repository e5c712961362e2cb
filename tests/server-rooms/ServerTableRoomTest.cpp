// A room whose creator asks the server to run its table, played by plain clients of the room protocol: every
// frame each receives is read as its seat's view, no frame shows a card of another hand or the deck's order,
// and the deck revealed after the settlement is the one committed to and everything the seat saw.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "fairness/DeckAudit.h"
#include "room-protocol/TableCodec.h"
#include "round/RoundView.h"
#include "rules/PlayerRules.h"

namespace rummy::test {
namespace {

using roomprotocol::TableUpdate;
using round::Phase;
using round::Zone;

// One user's device: its view of the round from the frames it received, and its moves as the computer
// would make them with that view alone.
struct TableDevice {
  std::unique_ptr<RoomTestClient> client;
  // Empty until the deal arrives, and filled together with `audit`.
  std::optional<round::RoundView> view;
  std::optional<fairness::DeckAudit> audit;
  // Replaced by the audit's answer at the reveal, where the test expects an empty string. The
  // starting text makes a round without a reveal fail with a readable reason.
  std::string auditResult = "no reveal";
  bool revealed = false;
  bool awaiting = false;  // a move is on its way; the next update answers it
  int updates = 0, refused = 0;

  // Feeds one update to the view and the audit. A deal creates both, events go through the view
  // first and then to the audit, and the reveal is checked against all that the audit has
  // collected. A failed ASSERT leaves only this method, so the caller has to look for fatal
  // failures itself.
  void receive(const TableUpdate& update) {
    ++updates;
    // A refusal clears this too, so the device can try again instead of waiting for ever.
    awaiting = false;
    if (const auto* dealt = std::get_if<roomprotocol::TableDealt>(&update)) {
      std::vector<int> users(dealt->userSeats.begin(), dealt->userSeats.end());
      view.emplace(dealt->seats, dealt->seat, users, 106);
      audit.emplace(dealt->seats, dealt->commitment);
    } else if (const auto* events = std::get_if<roomprotocol::TableEvents>(&update)) {
      ASSERT_TRUE(view) << "events before the deal";
      for (const round::SeenEvent& seen : events->events) {
        ASSERT_TRUE(view->apply(seen)) << "an event that does not fit the seat's view";
        // Only an event that arrives in full as a CardMoved is checked below; other kinds are
        // skipped once the view has accepted them.
        const auto* event = std::get_if<round::Event>(&seen);
        const auto* moved = event ? std::get_if<round::CardMoved>(event) : nullptr;
        if (!moved) continue;
        // For the device at seat 1, a full move from the closed deck to the hand of seat 2 fails
        // here, while its own draws and cards taken from the open pile pass.
        EXPECT_FALSE(moved->from.zone == Zone::ClosedDeck && moved->to.zone == Zone::Hand &&
                     moved->to.seat != view->seat())
            << "seat " << view->seat() << " was shown another seat's draw";
        EXPECT_NE(moved->to.zone, Zone::ClosedDeck) << "the closed deck's order was shown";
      }
      // `audit` needs no check of its own: it is created with `view`, which was asserted above.
      audit->saw(events->events);
    } else if (const auto* reveal = std::get_if<roomprotocol::TableRevealed>(&update)) {
      revealed = true;
      auditResult = audit ? audit->check(reveal->deck, reveal->salt) : "no deal";
    } else if (std::holds_alternative<roomprotocol::TableRefused>(update)) {
      ++refused;
    }
  }

  // Chooses the next request from the view alone and changes nothing; the caller sets `awaiting`
  // once the request is sent. Nothing is returned before the deal, while an answer is due, after
  // the reveal or when it is not this seat's time to act.
  std::optional<roomprotocol::TableRequest> move() const {
    if (!view || awaiting || revealed) return std::nullopt;
    const int seat = view->seat();
    const std::vector<Card>& hand = view->hand();
    // The cut joker is needed to judge a hand, so no move is made until the view has it.
    if (!view->cutJoker()) return std::nullopt;
    const CutJoker cut = CutJoker::fromCard(*view->cutJoker());
    // Tested before the turn, because in this phase a seat that has not declared must do so
    // whoever's turn it is.
    if (view->phase() == Phase::Declarations && !view->seatView(seat).declared)
      return roomprotocol::TableDeclare{PlayerRules::getDeclarationMelds(hand, cut)};
    if (view->phase() != Phase::Turns || view->turnSeat() != seat) return std::nullopt;
    // A hand of the dealt size means a card has yet to be drawn; with one more, the seat goes on
    // to declare or discard.
    if (hand.size() == round::Round::CARDS_PER_HAND) {
      const bool open =
          !view->openPile().empty() && PlayerRules::isDiscardCardUseful(hand, view->openPile().back(), cut);
      // With the closed deck empty, the open card is taken even when it is of no use.
      if (open || view->closedDeckSize() == 0) return roomprotocol::TableTakeOpenCard{};
      return roomprotocol::TableTakeDeckTop{};
    }
    if (PlayerRules::isShowCorrect(hand, cut))
      return roomprotocol::TableDeclare{PlayerRules::getDeclarationMelds(hand, cut)};
    return roomprotocol::TableDiscard{*PlayerRules::getDiscardCard(hand, cut)};
  }
};

// The client is held by pointer because its pending read has captured its address, which must not
// change.
std::unique_ptr<RoomTestClient> connectAs(TestServer& server, const std::string& nickname) {
  auto client = std::make_unique<RoomTestClient>(server.port());
  client->hello("v4.0", nickname);
  return client;
}

// Plays until every device has the reveal, each reading its frames and moving when its view says so.
void playUntilRevealed(std::vector<TableDevice>& devices, std::chrono::seconds limit) {
  // The limit is looked at only between rounds over the devices. Running out of time is not
  // reported here; the caller sees it from `revealed`.
  const auto end = std::chrono::steady_clock::now() + limit;
  auto allRevealed = [&] {
    return std::all_of(devices.begin(), devices.end(), [](const TableDevice& d) { return d.revealed; });
  };
  while (!allRevealed() && std::chrono::steady_clock::now() < end) {
    for (TableDevice& device : devices) {
      // Drains what has arrived until 5 ms pass without a frame, so the move below is chosen from
      // an up-to-date view.
      while (std::optional<Frame> frame = device.client->next(std::chrono::milliseconds(5))) {
        if (frame->op != static_cast<std::uint8_t>(rooms::ServerOp::TABLE_UPDATE)) continue;
        const std::vector<std::uint8_t> message = frame->as<roomprotocol::TableUpdateFrame>().message;
        std::string error;
        const std::optional<TableUpdate> update = roomprotocol::decodeTableUpdate(message, error);
        ASSERT_TRUE(update) << error;
        device.receive(*update);
        // An ASSERT inside receive returns only from receive, so without this the loop would play
        // on with a broken view.
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (std::optional<roomprotocol::TableRequest> move = device.move()) {
        device.client->send(roomprotocol::TableFrame{*roomprotocol::encodeTableRequest(*move)});
        device.awaiting = true;
      }
    }
  }
}

TEST(ServerTableRoom, TwoUsersPlayARoundAndEachSeesOnlyItsSeatsView) {
  TestServer server;
  std::vector<TableDevice> devices(2);
  devices[0].client = connectAs(server, "Asha");
  devices[1].client = connectAs(server, "Ben");
  RoomOptionsForTest options;
  options.maxUsers = 2;
  // This property is what asks the server to run the table; a room without it is refused in the
  // last test.
  options.properties = {{"table", "server"}};
  devices[0].client->create("T1", options);
  devices[1].client->join("T1");
  playUntilRevealed(devices, std::chrono::seconds(60));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const TableDevice& device = devices[i];
    ASSERT_TRUE(device.revealed) << "device " << i << " after " << device.updates << " updates";
    // Seats follow the order of joining: device 0 created the room and has seat 1, device 1 has
    // seat 2.
    EXPECT_EQ(device.view->seat(), static_cast<int>(i) + 1);
    EXPECT_EQ(device.auditResult, "");
    EXPECT_EQ(device.refused, 0);
    ASSERT_TRUE(device.view->settlement());
    EXPECT_EQ(device.view->phase(), Phase::Settled);
  }
  // Each view was built from its own client's frames, so this compares two separate accounts of
  // the round.
  EXPECT_EQ(devices[0].view->settlement()->winner, devices[1].view->settlement()->winner);
}

// The first TABLE_UPDATE a client receives, decoded, and whether ROOM_STATE closed the room before it.
struct TableStart {
  std::optional<roomprotocol::TableDealt> dealt;
  bool closed = false;
};

// Stops at the first TABLE_UPDATE, leaving `dealt` empty if that is not a deal. The five seconds
// apply to each frame, not to the whole wait.
TableStart awaitTableStart(RoomTestClient& client) {
  TableStart start;
  while (std::optional<Frame> frame = client.next(std::chrono::seconds(5))) {
    // A later ROOM_STATE overwrites an earlier one, so `closed` tells the last state seen before
    // the table update.
    if (frame->op == static_cast<std::uint8_t>(rooms::ServerOp::ROOM_STATE))
      start.closed = (frame->as<roomprotocol::RoomStateFrame>().flags & rooms::room_flag::OPEN) == 0;
    if (frame->op != static_cast<std::uint8_t>(rooms::ServerOp::TABLE_UPDATE)) continue;
    std::string error;
    const auto update =
        roomprotocol::decodeTableUpdate(frame->as<roomprotocol::TableUpdateFrame>().message, error);
    if (update && std::holds_alternative<roomprotocol::TableDealt>(*update))
      start.dealt = std::get<roomprotocol::TableDealt>(*update);
    return start;
  }
  return start;
}

TEST(ServerTableRoom, ARandomTableStartsAfterItsWaitWithComputerSeatsAndIsClosedToLaterSearchers) {
  rooms::RoomLimits limits;
  // Well under the five seconds awaitTableStart gives each frame, so the deal arrives in time
  // without slowing the test.
  limits.tableWaitSeconds = 0.5;
  TestServer server(limits);
  auto alone = connectAs(server, "Eve");
  RoomOptionsForTest options{4,
                             rooms::room_flag::OPEN | rooms::room_flag::VISIBLE,
                             {{"RUMMY", "4"}, {"table", "server"}},
                             {"RUMMY"}};
  alone->create("CBRoom1", options);
  const TableStart start = awaitTableStart(*alone);
  ASSERT_TRUE(start.dealt) << "no deal after the wait";
  EXPECT_EQ(start.dealt->seats, 4);
  // Four seats but one user, at seat 1: the other three are played by the computer.
  EXPECT_EQ(start.dealt->userSeats, (std::vector<std::uint8_t>{1}));
  EXPECT_TRUE(start.closed) << "the room was not closed before the deal";
  auto later = connectAs(server, "Fay");
  // Asks for the same size and property the room was created with, so the missing match comes from
  // the room being closed and not from a different filter.
  later->send(roomprotocol::JoinRandomRoomFrame{4, {{"RUMMY", "4"}}});
  EXPECT_EQ(later->expectError(rooms::ClientOp::JOIN_RANDOM_ROOM), rooms::ErrorCode::NO_MATCH);
}

TEST(ServerTableRoom, APrivateTableWaitsLessOnceAFriendHasJoined) {
  rooms::RoomLimits limits;
  // Far longer than awaitTableStart waits, so a deal seen by this test can only come from the
  // shorter wait after the join.
  limits.privateTableWaitSeconds = 60;
  limits.privateTableWaitAfterJoinSeconds = 0.5;
  TestServer server(limits);
  auto creator = connectAs(server, "Gus");
  auto friendClient = connectAs(server, "Hal");
  RoomOptionsForTest options;
  options.maxUsers = 4;
  options.properties = {{"table", "server"}};
  creator->create("54321", options);
  // 700 ms is more than the 500 ms wait after a join, which shows that the shorter wait does not
  // begin while the creator is alone.
  EXPECT_TRUE(creator->quiet(std::chrono::milliseconds(700))) << "a private table waits longer alone";
  friendClient->join("54321");
  const TableStart start = awaitTableStart(*friendClient);
  ASSERT_TRUE(start.dealt) << "no deal after the shorter wait";
  EXPECT_EQ(start.dealt->seat, 2);
  EXPECT_EQ(start.dealt->userSeats, (std::vector<std::uint8_t>{1, 2}));
}

TEST(ServerTableRoom, AMoveFromOutsideTheTableOrNotReadableIsRefusedWithAReason) {
  TestServer server;
  auto plain = connectAs(server, "Cid");
  RoomOptionsForTest options;
  options.maxUsers = 2;
  plain->create("Peers", options);
  // A properly encoded request, so the refusal is about the room and not the bytes.
  plain->send(roomprotocol::TableFrame{*roomprotocol::encodeTableRequest(roomprotocol::TableTakeDeckTop{})});
  const auto notServerRun = plain->expect(rooms::ServerOp::ERROR).as<roomprotocol::ErrorFrame>();
  EXPECT_EQ(notServerRun.message, "this room's table is not run by the server");

  auto waiting = connectAs(server, "Dee");
  // The same options now ask for a server-run table. With one of two users present it is still
  // waiting.
  options.properties = {{"table", "server"}};
  waiting->create("T2", options);
  // The expected reason is the state of the table, not the content of this message.
  waiting->send(roomprotocol::TableFrame{{1, 99}});
  EXPECT_EQ(waiting->expect(rooms::ServerOp::ERROR).as<roomprotocol::ErrorFrame>().message,
            "the table has not started");
}

}  // namespace
}  // namespace rummy::test
