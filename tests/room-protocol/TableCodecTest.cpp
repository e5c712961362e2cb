// The table messages: every kind of request and update (every event kind, hidden ones included) survives
// the wire and encodes back to the same bytes; cut, padded or out-of-range messages are refused with a
// reason; values the wire cannot hold are not sent.

#include <gtest/gtest.h>

#include <cmath>

#include "room-protocol/TableCodec.h"
#include "round/Round.h"
#include "rules/CardNotation.h"
#include "rules/HandNotation.h"

namespace rummy::roomprotocol {
namespace {

using round::Place;
using round::Zone;

// The notation is a suit letter and a face, with ":1" for the second of the two packs, as in
// "H12:1". It must parse, because the result is dereferenced without a check.
Card card(const char* notation) {
  return *parseCardNotation(notation, 2);
}

// Sixty-four hex digits; a commitment that is not hex is refused by the encoder, as the last test
// shows.
const std::string COMMITMENT(64, 'a');

// Seat 2's view of a four-seat round after seat 1's first take and discard.
round::RoundViewState aSnapshot() {
  // Four suits of 13 faces in two packs make 104 cards, and the two printed jokers bring the deck
  // to 106. Nothing is shuffled, so every call builds the same round and two snapshots can be
  // compared.
  std::vector<Card> deck;
  for (const char* suit : {"C", "D", "H", "S"})
    for (int face = 1; face <= 13; ++face)
      for (int pack = 0; pack < 2; ++pack)
        deck.push_back(card((suit + std::to_string(face) + (pack ? ":1" : "")).c_str()));
  deck.push_back(card("N-5"));
  deck.push_back(card("N-5:1"));
  round::RoundSetup setup{4, 1, deck};
  // Seat 1 is the local seat; naming seat 2 here makes it a user's seat instead of a computer's.
  setup.userSeats = {2};
  round::Round round(setup);
  round.apply(round::Deal{}, 0);
  round.apply(round::BeginTurns{1}, 5);
  round.apply(round::TakeDeckTop{1}, 6);
  // The hand is read after the take and before the discard is applied, so the card is one that
  // seat 1 does hold.
  round.apply(round::Discard{1, round.hand(1).front()}, 7);
  return round::RoundView::of(round, 2).state();
}

std::vector<TableUpdate> everyUpdate() {
  // Other tests pick from these lists by position, such as update 1 for the events and event 14
  // for the hidden move. Add new entries at the end, and raise the count of 16 in
  // `ValuesArriveAsSent` for a new event.
  TableEvents events;
  events.events = {
      round::Event{round::CardMoved{card("H12:1"), {Zone::ClosedDeck, 0}, {Zone::Hand, 3}, 13}},
      round::Event{round::TurnChanged{2, 91.5}},
      round::Event{round::TurnChanged{4, std::nullopt}},
      round::Event{round::TurnTimedOut{1}},
      round::Event{round::HandReordered{1}},
      round::Event{round::HandGrouped{1}},
      round::Event{round::DeckRefilled{48}},
      round::Event{round::ShowStarted{1, card("N-5:1")}},
      round::Event{
          round::SeatDeclared{2, true, true, 0, {Meld(cardsOf("H1 H2 H3")), Meld(cardsOf("S9 D9 C9"))}}},
      round::Event{round::SeatDeclared{3, false, false, 80, {}}},
      round::Event{round::SeatDropped{4}},
      round::Event{round::SeatHandedToComputer{2}},
      round::Event{round::SeatHandedToUser{2}},
      round::Event{round::RoundSettled{2, 160, 0, {80, 0, 40, 40}}},
      round::HiddenCardMoved{{Zone::OpenPile, 0}, {Zone::ClosedDeck, 0}, 7},
      round::HiddenShowStarted{3},
  };
  // The salt ends in two bytes that are not printable text, so it has to travel as raw bytes.
  return {TableDealt{4, 2, 92000, COMMITMENT, {1, 2}}, events,
          TableRevealed{cardsOf("C10 S13 H5:1 N-5"), "salt of 32 bytes, any bytes \x01\xff"},
          TableRefused{static_cast<std::uint8_t>(round::Refusal::NotYourTurn), "it is not this seat's turn"},
          TableSnapshot{aSnapshot(), {round::Event{round::TurnTimedOut{2}}, round::HiddenShowStarted{3}}}};
}

std::vector<TableRequest> everyRequest() {
  return {TableTakeDeckTop{},
          TableTakeOpenCard{4},
          TableDiscard{card("D7")},
          TableShow{card("C13:1")},
          TableDeclare{{Meld(cardsOf("H4 H5 H6 H7")), Meld(cardsOf("N-5 S2 S3"))}},
          TableLeave{},
          TableDrop{}};
}

TEST(TableCodec, EveryMessageRoundTripsToTheSameBytes) {
  std::string error;
  for (const TableUpdate& update : everyUpdate()) {
    const auto bytes = encodeTableUpdate(update);
    ASSERT_TRUE(bytes) << "kind " << update.index();
    const auto decoded = decodeTableUpdate(*bytes, error);
    ASSERT_TRUE(decoded) << error;
    // Kind and bytes are compared, not the values. A field that the encoder never wrote would slip
    // through here, which is why the next test looks at single fields.
    EXPECT_EQ(decoded->index(), update.index());
    EXPECT_EQ(encodeTableUpdate(*decoded), bytes) << "kind " << update.index();
  }
  for (const TableRequest& request : everyRequest()) {
    const auto bytes = encodeTableRequest(request);
    ASSERT_TRUE(bytes) << "kind " << request.index();
    const auto decoded = decodeTableRequest(*bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->index(), request.index());
    EXPECT_EQ(encodeTableRequest(*decoded), bytes);
  }
}

TEST(TableCodec, ValuesArriveAsSent) {
  std::string error;
  // The encoded bytes are a temporary that is gone after this line, so the reads below need the
  // decoded update to own its data.
  const auto events = decodeTableUpdate(*encodeTableUpdate(everyUpdate()[1]), error);
  ASSERT_TRUE(events) << error;
  const auto& seen = std::get<TableEvents>(*events).events;
  ASSERT_EQ(seen.size(), 16u);
  // A seen event is either a `round::Event`, itself a variant, or one of the hidden kinds. An open
  // event therefore takes two `std::get` calls and a hidden one takes one.
  const auto& moved = std::get<round::CardMoved>(std::get<round::Event>(seen[0]));
  EXPECT_EQ(moved.card, card("H12:1"));
  EXPECT_EQ(moved.to, (Place{Zone::Hand, 3}));
  EXPECT_EQ(moved.index, 13);
  // Deadlines travel as whole milliseconds, and 91.5 s is exactly 91500 of them, so nothing is
  // lost to rounding.
  EXPECT_DOUBLE_EQ(*std::get<round::TurnChanged>(std::get<round::Event>(seen[1])).deadline, 91.5);
  EXPECT_FALSE(std::get<round::TurnChanged>(std::get<round::Event>(seen[2])).deadline);
  EXPECT_TRUE(std::get<round::ShowStarted>(std::get<round::Event>(seen[7])).card.isPrintedJoker());
  const auto& declared = std::get<round::SeatDeclared>(std::get<round::Event>(seen[8]));
  EXPECT_TRUE(declared.correct && declared.first);
  EXPECT_EQ(notationOf(declared.melds[1].getAllCards()), notationOf(cardsOf("S9 D9 C9")));
  const auto& settled = std::get<round::RoundSettled>(std::get<round::Event>(seen[13]));
  EXPECT_EQ(settled.winnings, 160);
  EXPECT_EQ(settled.points, (std::vector<int>{80, 0, 40, 40}));
  EXPECT_EQ(std::get<round::HiddenCardMoved>(seen[14]).from.zone, Zone::OpenPile);
  const auto revealed = decodeTableUpdate(*encodeTableUpdate(everyUpdate()[2]), error);
  EXPECT_EQ(std::get<TableRevealed>(*revealed).deck, cardsOf("C10 S13 H5:1 N-5"));
}

TEST(TableCodec, RefusesCutPaddedAndForeignBytesWithAReason) {
  std::vector<std::vector<std::uint8_t>> messages;
  for (const TableUpdate& update : everyUpdate()) messages.push_back(*encodeTableUpdate(update));
  for (const std::vector<std::uint8_t>& bytes : messages) {
    // Runs from the empty message to one byte short of the whole. No table message has a last
    // field that just runs to the end, so every cut must fail, unlike some room frames.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      std::string error;
      EXPECT_FALSE(decodeTableUpdate(std::span(bytes).first(cut), error)) << "cut at " << cut;
      EXPECT_FALSE(error.empty());
    }
    std::vector<std::uint8_t> padded = bytes;
    padded.push_back(0);
    std::string error;
    EXPECT_FALSE(decodeTableUpdate(padded, error));
    EXPECT_EQ(error, "bytes after the end of the message");
  }
  // The bytes are the version 1, the request kind 3, then the card as suit, face and pack. Each
  // case below changes the byte at `at` and leaves the other four good.
  const std::vector<std::uint8_t> discard = *encodeTableRequest(TableDiscard{card("D7")});  // 1 3 | 0 7 0
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    const char* error;
  };
  const std::vector<Case> cases{{"another version", 0, 2, "table protocol version 2"},
                                {"an unknown request", 1, 9, "request kind 9"},
                                {"a fifth suit", 2, 5, "no such card"},
                                {"a face of 14", 3, 14, "no such card"},
                                {"a suited joker", 3, 0, "no such card"},
                                {"a third pack", 4, 2, "no such card"}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = discard;
    bytes[c.at] = c.value;
    std::string error;
    EXPECT_FALSE(decodeTableRequest(bytes, error)) << c.what;
    // The whole text is compared, so rewording one of the codec's errors means changing these
    // cases too.
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(TableCodec, ASnapshotArrivesWholeAndATornOneIsRefused) {
  std::string error;
  const auto bytes = encodeTableUpdate(TableSnapshot{aSnapshot(), {}});
  const auto decoded = decodeTableUpdate(*bytes, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_TRUE(round::RoundView(std::get<TableSnapshot>(*decoded).view) == round::RoundView(aSnapshot()));
  // Seat 2 said to hold 5 cards where the snapshot lists 13 of its own. After the version, the kind, the seat
  // and the seat count, each seat without melds takes four bytes: hand size, flags, points, melds.
  std::vector<std::uint8_t> torn = *bytes;
  // Bytes 0 to 3 are version, kind, seat and seat count, so seat 1 starts at 4 and seat 2 at 4 + 4
  // = 8. If the layout changes, the test stops here instead of spoiling some other byte.
  ASSERT_EQ(torn[4], 13);
  ASSERT_EQ(torn[8], 13);
  torn[8] = 5;
  EXPECT_FALSE(decodeTableUpdate(torn, error));
  EXPECT_EQ(error, "a snapshot no round can have");
}

TEST(TableCodec, RefusesEventsNoRoundCanHold) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> event;  // after the version, the kind "events" and a count of one
    const char* error;
  };
  // Event 12 names two places, each as a zone and then a seat: zone 3 is a hand and needs a seat,
  // zone 1 is the open pile and takes none. In the deadline case, 0x81 0xee 0x36 0x00 read low
  // byte first is 3600001 ms, one past the hour.
  const std::vector<Case> cases{
      {"an unknown event", {99}, "event kind 99"},
      {"a fifth seat", {3, 5}, "seat 5"},
      {"a zone past the last", {12, 9, 0, 0, 0, 0}, "zone 9"},
      {"a hand of no seat", {12, 3, 0, 0, 0, 0}, "a place with the wrong seat"},
      {"the open pile of a seat", {12, 1, 2, 0, 0, 0}, "a place with the wrong seat"},
      {"a deadline flag of 2", {2, 1, 2}, "a deadline flag of 2"},
      {"a deadline past an hour", {2, 1, 1, 0x81, 0xee, 0x36, 0x00}, "a turn time of 3600.001000 s"},
      {"points of five seats", {11, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0}, "5 seats' points"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes{TABLE_PROTOCOL_VERSION, 2, 1};
    bytes.insert(bytes.end(), c.event.begin(), c.event.end());
    std::string error;
    EXPECT_FALSE(decodeTableUpdate(bytes, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(TableCodec, SendsNothingTheWireCannotHold) {
  EXPECT_FALSE(encodeTableUpdate(TableDealt{4, 5, 92000, COMMITMENT, {}}));
  EXPECT_FALSE(encodeTableUpdate(TableDealt{4, 2, 92000, "not hex", {}}));
  round::RoundViewState torn = aSnapshot();
  // Seat 2 is still counted as holding 13 cards while its own list now has 12. The decoder refuses
  // this contradiction, and here it is caught before sending.
  torn.hand.pop_back();
  EXPECT_FALSE(encodeTableUpdate(TableSnapshot{torn, {}}));
  // NaN is neither below nor above a limit, so a check that refuses only values outside a range
  // would let it through.
  EXPECT_FALSE(encodeTableUpdate(TableEvents{{round::Event{round::TurnChanged{1, std::nan("")}}}}));
  // Seats count from 1, so 0 names no seat.
  EXPECT_FALSE(encodeTableUpdate(TableEvents{{round::Event{round::TurnTimedOut{0}}}}));
  // The number of events is a single byte, which ends at 255; 256 would go out as 0.
  EXPECT_FALSE(
      encodeTableUpdate(TableEvents{std::vector<round::SeenEvent>(256, round::HiddenShowStarted{1})}));
  EXPECT_FALSE(encodeTableUpdate(TableRefused{200, ""}));
  // A deadline already passed goes out as due now.
  std::string error;
  // A deadline can pass before its update is encoded, so a negative time is brought up to zero,
  // while NaN above is refused.
  const auto late =
      decodeTableUpdate(*encodeTableUpdate(TableEvents{{round::Event{round::TurnChanged{1, -0.2}}}}), error);
  EXPECT_EQ(
      *std::get<round::TurnChanged>(std::get<round::Event>(std::get<TableEvents>(*late).events[0])).deadline,
      0.0);
}

}  // namespace
}  // namespace rummy::roomprotocol
