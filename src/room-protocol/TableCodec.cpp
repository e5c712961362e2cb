/*
 * Turns table requests and updates into bytes and back. Encoding visits the message variant and
 * feeds its fields to a Writer, whose range checks mark the byte stream failed, so finish() gives
 * nothing if one value did not fit. Decoding reads the version and kind through a Reader, switches
 * on the kind and reads fields in the order the Writer put them. The Reader keeps its first error
 * and goes on returning placeholder values, so a decoded message counts only once end() has
 * accepted it. Writer and Reader methods come in pairs that must change together.
 */
#include "room-protocol/TableCodec.h"

#include <cmath>
#include <type_traits>

#include "room-protocol/ByteReader.h"
#include "room-protocol/ByteWriter.h"
#include "round/Round.h"

namespace rummy::roomprotocol {
namespace {

using round::Place;
using round::Zone;

constexpr int MAX_SEATS = 4;
// List lengths and short texts are sent with a one-byte count, which can hold no more than this.
constexpr std::size_t MAX_ENTRIES = 255;
// Limit in both directions. In the four-byte millisecond field it is at most 3600000, well within
// range.
constexpr double MAX_TURN_SECONDS = 3600.0;
constexpr std::size_t COMMITMENT_DIGITS = 64;
// Packs are numbered from 0, so a card read from the wire belongs to pack 0 or 1.
constexpr std::uint8_t MAX_PACK = 1;
// Sent in place of a printed joker's own face value. No other card may use it, so the reader can
// tell the two apart by this byte together with the suit.
constexpr std::uint8_t PRINTED_JOKER_FACE = 0;

// The numbers are on the wire and follow the list order from 1, so Leave is 6 and Drop is 7.
// Inserting a name in the middle would renumber those after it. Zero is no kind.
enum class RequestKind : std::uint8_t { TakeDeckTop = 1, TakeOpenCard, Discard, Show, Declare, Leave, Drop };
// Numbered by position like the requests: Events is 2 and Snapshot is 5, so a new update goes at
// the end.
enum class UpdateKind : std::uint8_t { Dealt = 1, Events, Revealed, Refused, Snapshot };
// One per event a seat may see; a kind keeps its number, new kinds go last.
enum class EventKind : std::uint8_t {
  CardMoved = 1,
  TurnChanged,
  TurnTimedOut,
  HandReordered,
  HandGrouped,
  DeckRefilled,
  ShowStarted,
  SeatDeclared,
  SeatDropped,
  SeatHandedToComputer,
  RoundSettled,
  // The hidden kinds leave out the card: a move keeps its two places and index, a show only its
  // seat.
  HiddenCardMoved,
  HiddenShowStarted,
  SeatHandedToUser,
};
// Upper bounds for numbers that arrive as raw bytes. Each must name the last enumerator of its
// enum: if one is appended without moving the bound, the decoder refuses the new value as unknown.
constexpr auto LAST_EVENT_KIND = EventKind::SeatHandedToUser;
constexpr auto LAST_ZONE = Zone::ShowCard;
// Used in both directions: a refusal beyond it is neither encoded nor decoded.
constexpr auto LAST_REFUSAL = round::Refusal::NotComputer;
constexpr auto LAST_PHASE = round::Phase::Settled;
// A seat's flags in a snapshot.
constexpr std::uint8_t SEAT_COMPUTER = 1, SEAT_DROPPED = 2, SEAT_DECLARED = 4, SEAT_SHOW_CARD_DOWN = 8;

// A hand and a show card belong to a seat, so their places carry seat 1 to 4. Places in the other
// zones carry seat 0. Writer::place and Reader::place both enforce this.
bool seatZone(Zone zone) {
  return zone == Zone::Hand || zone == Zone::ShowCard;
}

// ---- writing ----------------------------------------------------------------------------------------------

class Writer {
 public:
  // Puts the two header bytes first, version then kind, as Reader::begin expects them.
  Writer(std::uint8_t kind) {
    mOut.u8(TABLE_PROTOCOL_VERSION);
    mOut.u8(kind);
  }

  // The one place where failures surface. The methods below return nothing and only mark the
  // stream failed, so callers can write all the fields and check once here.
  std::optional<std::vector<std::uint8_t>> finish() {
    if (!mOut.ok()) return std::nullopt;
    return mOut.take();
  }

  // Takes an int so that a value out of range is caught rather than cut to its low byte: 256 fails
  // here, where a plain cast would send 0.
  void u8(int value) {
    if (value < 0 || value > 255) return mOut.fail();
    mOut.u8(static_cast<std::uint8_t>(value));
  }
  void u16(int value) {
    if (value < 0 || value > 65535) return mOut.fail();
    mOut.u16(static_cast<std::uint16_t>(value));
  }
  // Pass 0 as the lowest where "no seat" is a legal answer, such as the winner or the seat whose
  // turn it is. By default 0 fails.
  void seat(int seat, int lowest = 1) {
    if (seat < lowest || seat > MAX_SEATS) return mOut.fail();
    u8(seat);
  }
  void count(std::size_t size) {
    if (size > MAX_ENTRIES) return mOut.fail();
    u8(static_cast<int>(size));
  }
  // For a text over 255 bytes count() fails the stream. The bytes are still appended, but finish()
  // then returns nothing.
  void text8(std::string_view text) {
    count(text.size());
    mOut.raw(text);
  }
  void text16(std::string_view text) { mOut.str16(text); }
  void millis(double seconds) {
    // Infinity and NaN must be stopped before the rounding, which has no defined integer for them.
    // A negative time passes this test and is sent as 0 below; 1.5 seconds is sent as 1500.
    if (!std::isfinite(seconds) || seconds > MAX_TURN_SECONDS) return mOut.fail();
    // A deadline already passed is due now.
    mOut.u32(static_cast<std::uint32_t>(std::llround(std::max(0.0, seconds) * 1000.0)));
  }

  // Three bytes: suit, face, pack. Reader::card takes them in the same order.
  void card(const Card& card) {
    u8(static_cast<int>(card.mSymbol));
    u8(card.isPrintedJoker() ? PRINTED_JOKER_FACE : card.mFaceValue);
    u8(card.mDeck);
  }
  void cards(const std::vector<Card>& cards) {
    count(cards.size());
    for (const Card& c : cards) card(c);
  }
  void melds(const std::vector<Meld>& melds) {
    count(melds.size());
    for (const Meld& meld : melds) cards(meld.getAllCards());
  }
  // A seat zone needs seat 1 to 4. For the other zones seat() lets 0 through and the line after it
  // fails whatever is not 0.
  void place(const Place& place) {
    u8(static_cast<int>(place.zone));
    seat(place.seat, seatZone(place.zone) ? 1 : 0);
    if (!seatZone(place.zone) && place.seat != 0) mOut.fail();
  }

  void event(const round::SeenEvent& seen) {
    std::visit(
        [this](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          // SeenEvent nests variants: one alternative is round::Event, itself a variant, and the
          // others are the hidden events. The inner visit unpacks the former, so either way the
          // write overload for the concrete type is chosen at compile time.
          if constexpr (std::is_same_v<S, round::Event>)
            std::visit([this](const auto& e) { this->write(e); }, s);
          else
            this->write(s);
        },
        seen);
  }

 private:
  void kind(EventKind kind) { u8(static_cast<int>(kind)); }

  void write(const round::CardMoved& e) {
    kind(EventKind::CardMoved);
    card(e.card);
    place(e.from);
    place(e.to);
    u8(e.index);
  }
  void write(const round::TurnChanged& e) {
    kind(EventKind::TurnChanged);
    seat(e.seat);
    // A flag byte says whether a time follows. With 1.5 seconds left the bytes are 1 and then 1500
    // in milliseconds; without a deadline there is a single 0.
    u8(e.deadline ? 1 : 0);
    if (e.deadline) millis(*e.deadline);
  }
  void write(const round::TurnTimedOut& e) { seatEvent(EventKind::TurnTimedOut, e.seat); }
  void write(const round::HandReordered& e) { seatEvent(EventKind::HandReordered, e.seat); }
  void write(const round::HandGrouped& e) { seatEvent(EventKind::HandGrouped, e.seat); }
  void write(const round::DeckRefilled& e) {
    kind(EventKind::DeckRefilled);
    u8(e.cards);
  }
  void write(const round::ShowStarted& e) {
    kind(EventKind::ShowStarted);
    seat(e.seat);
    card(e.card);
  }
  void write(const round::SeatDeclared& e) {
    kind(EventKind::SeatDeclared);
    seat(e.seat);
    // Bit 1 is correct and bit 2 is first, so a correct first declaration is sent as 3 and a wrong
    // later one as 0.
    u8((e.correct ? 1 : 0) | (e.first ? 2 : 0));
    u8(e.points);
    melds(e.melds);
  }
  void write(const round::SeatDropped& e) { seatEvent(EventKind::SeatDropped, e.seat); }
  void write(const round::SeatHandedToComputer& e) { seatEvent(EventKind::SeatHandedToComputer, e.seat); }
  void write(const round::SeatHandedToUser& e) { seatEvent(EventKind::SeatHandedToUser, e.seat); }
  void write(const round::RoundSettled& e) {
    kind(EventKind::RoundSettled);
    settlement(e);
  }

 public:
  // Shared by the RoundSettled event, which puts its kind in front, and by the snapshot, which
  // puts a presence flag there. Either seat may be 0 for none. Winnings take two bytes, each
  // seat's points one.
  void settlement(const round::RoundSettled& e) {
    seat(e.winner, 0);
    u16(e.winnings);
    seat(e.wrongShowSeat, 0);
    count(e.points.size());
    for (int points : e.points) u8(points);
  }
  // Writes 1 and the value, or a lone 0. The callback runs only when there is a value.
  template <class T, class Write>
  void optional(const std::optional<T>& value, Write write) {
    u8(value ? 1 : 0);
    if (value) write(*value);
  }
  // The format has no field tags, so this order is the format: a field added, dropped or moved
  // here needs the same change in Reader::view.
  void view(const round::RoundViewState& v) {
    seat(v.seat);
    count(v.seats.size());
    for (const round::SeatInView& s : v.seats) {
      u8(s.handSize);
      // The flags add up in one byte: a computer seat that has dropped is 1 + 2 = 3, and all four
      // give 15, the highest value the reader accepts.
      u8((s.isComputer ? SEAT_COMPUTER : 0) | (s.dropped ? SEAT_DROPPED : 0) |
         (s.declared ? SEAT_DECLARED : 0) | (s.showCardDown ? SEAT_SHOW_CARD_DOWN : 0));
      u8(s.roundPoints);
      melds(s.melds);
    }
    cards(v.hand);
    optional(v.showCard, [this](const Card& c) { card(c); });
    cards(v.openPile);
    optional(v.cutJoker, [this](const Card& c) { card(c); });
    u8(v.closedDeckSize);
    u8(static_cast<int>(v.phase));
    seat(v.turnSeat, 0);
    optional(v.turnDeadline, [this](double seconds) { millis(seconds); });
    seat(v.showingSeat, 0);
    optional(v.settlement, [this](const round::RoundSettled& e) { settlement(e); });
  }

 private:
  void write(const round::HiddenCardMoved& e) {
    kind(EventKind::HiddenCardMoved);
    place(e.from);
    place(e.to);
    u8(e.index);
  }
  void write(const round::HiddenShowStarted& e) { seatEvent(EventKind::HiddenShowStarted, e.seat); }

  void seatEvent(EventKind k, int s) {
    kind(k);
    seat(s);
  }

  ByteWriter mOut;
};

// ---- reading ----------------------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : mIn(bytes) {}

  // The message's kind, after its version.
  std::uint8_t begin() {
    // A wrong version does not stop the caller, which still gets a kind byte and runs its switch.
    // The version error, being the first, is the one end() reports.
    const std::uint8_t version = mIn.u8();
    if (mIn.ok() && version != TABLE_PROTOCOL_VERSION)
      fail("table protocol version " + std::to_string(version));
    return mIn.u8();
  }

  // True when the whole message was read and every value held.
  bool end(std::string& error) {
    // The order picks the message: a specific reason given to fail() wins, then a short read, then
    // leftover bytes. On success the caller's error text is overwritten with an empty one.
    if (mError.empty() && !mIn.ok()) mError = "the message is cut short";
    if (mError.empty() && !mIn.atEnd()) mError = "bytes after the end of the message";
    error = mError;
    return mError.empty();
  }

  // Keeps the first reason, since later ones tend to follow from it. Failing the byte reader too
  // makes ok() false, which ends the list loops.
  void fail(std::string why) {
    if (mError.empty()) mError = std::move(why);
    mIn.fail();
  }
  bool ok() const { return mError.empty() && mIn.ok(); }

  std::uint8_t u8() { return mIn.u8(); }
  std::uint16_t u16() { return mIn.u16(); }
  int seat(int lowest = 1) {
    const int s = mIn.u8();
    // The ok() test keeps a short read from being reported as a bad seat: the placeholder it
    // returned says nothing about the message. The other range checks guarded this way do so for
    // the same reason.
    if (mIn.ok() && (s < lowest || s > MAX_SEATS)) fail("seat " + std::to_string(s));
    return s;
  }
  std::string text8() {
    const std::span<const std::uint8_t> bytes = mIn.raw(mIn.u8());
    return {bytes.begin(), bytes.end()};
  }
  std::string text16() { return mIn.str16(); }
  double millis(double most) {
    const double seconds = mIn.u32() / 1000.0;
    if (mIn.ok() && seconds > most) fail("a turn time of " + std::to_string(seconds) + " s");
    return seconds;
  }

  Card card() {
    // The declarators are evaluated left to right, so the bytes are taken as suit, face, pack.
    // Passing three u8() calls as function arguments would leave the order open.
    const std::uint8_t suit = mIn.u8(), face = mIn.u8(), pack = mIn.u8();
    if (!mIn.ok()) return {};
    const auto symbol = static_cast<CardSymbols>(suit);
    std::optional<Card> card;
    // Face 0 goes only with suit None, and the other faces only with a suit below None. A mix of
    // the two, or a pack of 2 or more, leaves card empty and fails below.
    if (pack <= MAX_PACK) {
      if (face == PRINTED_JOKER_FACE && symbol == CardSymbols::None)
        card = Card::printedJoker(pack);
      else if (face != PRINTED_JOKER_FACE && suit < static_cast<std::uint8_t>(CardSymbols::None))
        card = Card::make(symbol, face, pack);
    }
    if (!card) fail("no such card");
    return card.value_or(Card{});
  }
  std::vector<Card> cards() {
    std::vector<Card> list;
    // The ok() test bounds the work by what was really sent: a count of 255 followed by two cards
    // stops at the first failed read instead of adding hundreds of blanks.
    for (int n = mIn.u8(); n > 0 && ok(); --n) list.push_back(card());
    return list;
  }
  std::vector<Meld> melds() {
    std::vector<Meld> list;
    for (int n = mIn.u8(); n > 0 && ok(); --n) list.emplace_back(cards());
    return list;
  }
  Place place() {
    const std::uint8_t zone = mIn.u8();
    if (mIn.ok() && zone > static_cast<std::uint8_t>(LAST_ZONE)) fail("zone " + std::to_string(zone));
    Place place{static_cast<Zone>(zone), 0};
    place.seat = seat(0);
    // Both sides must agree: a hand with seat 0 fails, and so does an open zone with seat 2.
    if (ok() && seatZone(place.zone) != (place.seat != 0)) fail("a place with the wrong seat");
    return place;
  }

  template <class T, class Read>
  std::optional<T> optional(Read read) {
    const std::uint8_t present = mIn.u8();
    // Only 0 and 1 pass. Taking 2 as present would decode a message that encodes back to different
    // bytes.
    if (present > 1) fail("a presence flag of " + std::to_string(present));
    if (present != 1) return std::nullopt;
    return read();
  }

  round::RoundSettled settlement() {
    round::RoundSettled e;
    e.winner = seat(0);
    e.winnings = mIn.u16();
    e.wrongShowSeat = seat(0);
    const int seats = mIn.u8();
    // The count byte could say 255, but a round has at most four seats. The check comes before the
    // loop, so that no points are read for a count that is too high.
    if (mIn.ok() && seats > MAX_SEATS) fail(std::to_string(seats) + " seats' points");
    for (int n = 0; n < seats && ok(); ++n) e.points.push_back(mIn.u8());
    return e;
  }

  round::RoundViewState view() {
    round::RoundViewState v;
    v.seat = seat();
    const int seats = mIn.u8();
    if (mIn.ok() && seats > MAX_SEATS) fail(std::to_string(seats) + " seats");
    for (int n = 0; n < seats && ok(); ++n) {
      round::SeatInView s;
      s.handSize = mIn.u8();
      const std::uint8_t flags = mIn.u8();
      if (flags > (SEAT_COMPUTER | SEAT_DROPPED | SEAT_DECLARED | SEAT_SHOW_CARD_DOWN))
        fail("seat flags " + std::to_string(flags));
      s.isComputer = (flags & SEAT_COMPUTER) != 0;
      s.dropped = (flags & SEAT_DROPPED) != 0;
      s.declared = (flags & SEAT_DECLARED) != 0;
      s.showCardDown = (flags & SEAT_SHOW_CARD_DOWN) != 0;
      s.roundPoints = mIn.u8();
      s.melds = melds();
      v.seats.push_back(std::move(s));
    }
    v.hand = cards();
    v.showCard = optional<Card>([this] { return card(); });
    v.openPile = cards();
    v.cutJoker = optional<Card>([this] { return card(); });
    v.closedDeckSize = mIn.u8();
    const std::uint8_t phase = mIn.u8();
    if (mIn.ok() && phase > static_cast<std::uint8_t>(LAST_PHASE)) fail("phase " + std::to_string(phase));
    v.phase = static_cast<round::Phase>(phase);
    v.turnSeat = seat(0);
    v.turnDeadline = optional<double>([this] { return millis(MAX_TURN_SECONDS); });
    v.showingSeat = seat(0);
    v.settlement = optional<round::RoundSettled>([this] { return settlement(); });
    // The checks above look at single fields; this one asks whether they fit together as a round.
    // It waits for ok(), because a view left half-read would get this vaguer reason. The encoder
    // makes the same test.
    if (ok() && !round::RoundView(v).valid()) fail("a snapshot no round can have");
    return v;
  }

  round::SeenEvent event() {
    const std::uint8_t kind = mIn.u8();
    if (mIn.ok() && (kind == 0 || kind > static_cast<std::uint8_t>(LAST_EVENT_KIND)))
      fail("event kind " + std::to_string(kind));
    // There is no default: begin with a kind already refused above and no case matches, so control
    // reaches the return at the end.
    switch (static_cast<EventKind>(kind)) {
      case EventKind::CardMoved: {
        round::CardMoved e;
        e.card = card();
        e.from = place();
        e.to = place();
        e.index = mIn.u8();
        // The events of round::Event are wrapped in it by name, to land in the nested variant that
        // Writer::event unpacks. The two hidden events are returned bare.
        return round::Event{e};
      }
      case EventKind::TurnChanged: {
        round::TurnChanged e;
        e.seat = seat();
        const std::uint8_t timed = mIn.u8();
        if (timed > 1) fail("a deadline flag of " + std::to_string(timed));
        if (timed == 1) e.deadline = millis(MAX_TURN_SECONDS);
        return round::Event{e};
      }
      case EventKind::TurnTimedOut:
        return round::Event{round::TurnTimedOut{seat()}};
      case EventKind::HandReordered:
        return round::Event{round::HandReordered{seat()}};
      case EventKind::HandGrouped:
        return round::Event{round::HandGrouped{seat()}};
      case EventKind::DeckRefilled:
        return round::Event{round::DeckRefilled{mIn.u8()}};
      case EventKind::ShowStarted: {
        round::ShowStarted e;
        e.seat = seat();
        e.card = card();
        return round::Event{e};
      }
      case EventKind::SeatDeclared: {
        round::SeatDeclared e;
        e.seat = seat();
        const std::uint8_t flags = mIn.u8();
        if (flags > 3) fail("declaration flags " + std::to_string(flags));
        e.correct = (flags & 1) != 0;
        e.first = (flags & 2) != 0;
        e.points = mIn.u8();
        e.melds = melds();
        return round::Event{e};
      }
      case EventKind::SeatDropped:
        return round::Event{round::SeatDropped{seat()}};
      case EventKind::SeatHandedToComputer:
        return round::Event{round::SeatHandedToComputer{seat()}};
      case EventKind::SeatHandedToUser:
        return round::Event{round::SeatHandedToUser{seat()}};
      case EventKind::RoundSettled:
        return round::Event{settlement()};
      case EventKind::HiddenCardMoved: {
        round::HiddenCardMoved e;
        e.from = place();
        e.to = place();
        e.index = mIn.u8();
        return e;
      }
      case EventKind::HiddenShowStarted:
        return round::HiddenShowStarted{seat()};
    }
    // A placeholder for an unknown kind, whose failure is already recorded; end() makes the caller
    // discard it.
    return round::HiddenShowStarted{};
  }

 private:
  ByteReader mIn;
  std::string mError;
};

// Exactly 64 lowercase hex digits. Uppercase is refused, so one value has one spelling. Checked
// when a deal is encoded and again when it is decoded.
bool isCommitment(const std::string& text) {
  return text.size() == COMMITMENT_DIGITS && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeTableRequest(const TableRequest& request) {
  return std::visit(
      [](const auto& r) -> std::optional<std::vector<std::uint8_t>> {
        using R = std::decay_t<decltype(r)>;
        auto kind = [](RequestKind k) { return Writer(static_cast<std::uint8_t>(k)); };
        if constexpr (std::is_same_v<R, TableTakeDeckTop>) {
          return kind(RequestKind::TakeDeckTop).finish();
        } else if constexpr (std::is_same_v<R, TableTakeOpenCard>) {
          Writer out = kind(RequestKind::TakeOpenCard);
          out.u8(r.slot);
          return out.finish();
        } else if constexpr (std::is_same_v<R, TableDiscard>) {
          Writer out = kind(RequestKind::Discard);
          out.card(r.card);
          return out.finish();
        } else if constexpr (std::is_same_v<R, TableShow>) {
          Writer out = kind(RequestKind::Show);
          out.card(r.card);
          return out.finish();
        } else if constexpr (std::is_same_v<R, TableDeclare>) {
          Writer out = kind(RequestKind::Declare);
          out.melds(r.melds);
          return out.finish();
        } else if constexpr (std::is_same_v<R, TableDrop>) {
          return kind(RequestKind::Drop).finish();
        } else {
          // Takes whatever type has no branch above, now TableLeave. A new request type needs its
          // own branch, or it would be sent as Leave.
          return kind(RequestKind::Leave).finish();
        }
      },
      request);
}

std::optional<std::vector<std::uint8_t>> encodeTableUpdate(const TableUpdate& update) {
  return std::visit(
      [](const auto& u) -> std::optional<std::vector<std::uint8_t>> {
        using U = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<U, TableDealt>) {
          Writer out(static_cast<std::uint8_t>(UpdateKind::Dealt));
          // Covers what the field writers cannot see: at least two seats, and the receiver's own
          // seat among them. Seat 3 of 2 is refused here, while seat 0 or a fifth seat is left to
          // seat() below.
          if (u.seats < 2 || u.seat > u.seats || !isCommitment(u.commitment)) return std::nullopt;
          out.seat(u.seats);
          out.seat(u.seat);
          out.millis(u.turnMillis / 1000.0);
          out.text8(u.commitment);
          out.count(u.userSeats.size());
          for (std::uint8_t seat : u.userSeats) out.seat(seat);
          return out.finish();
        } else if constexpr (std::is_same_v<U, TableEvents>) {
          Writer out(static_cast<std::uint8_t>(UpdateKind::Events));
          out.count(u.events.size());
          for (const round::SeenEvent& event : u.events) out.event(event);
          return out.finish();
        } else if constexpr (std::is_same_v<U, TableSnapshot>) {
          // An inconsistent view is refused before a byte is written, since the receiver's decoder
          // would refuse it as well.
          if (!round::RoundView(u.view).valid()) return std::nullopt;
          Writer out(static_cast<std::uint8_t>(UpdateKind::Snapshot));
          out.view(u.view);
          out.count(u.playedForYou.size());
          for (const round::SeenEvent& event : u.playedForYou) out.event(event);
          return out.finish();
        } else if constexpr (std::is_same_v<U, TableRevealed>) {
          Writer out(static_cast<std::uint8_t>(UpdateKind::Revealed));
          out.cards(u.deck);
          out.text8(u.salt);
          return out.finish();
        } else {
          Writer out(static_cast<std::uint8_t>(UpdateKind::Refused));
          if (u.refusal > static_cast<std::uint8_t>(LAST_REFUSAL)) return std::nullopt;
          out.u8(u.refusal);
          out.text16(u.reason);
          return out.finish();
        }
      },
      update);
}

std::optional<TableRequest> decodeTableRequest(std::span<const std::uint8_t> bytes, std::string& error) {
  Reader in(bytes);
  const std::uint8_t kind = in.begin();
  std::optional<TableRequest> request;
  switch (static_cast<RequestKind>(kind)) {
    case RequestKind::TakeDeckTop:
      request = TableTakeDeckTop{};
      break;
    case RequestKind::TakeOpenCard:
      request = TableTakeOpenCard{in.u8()};
      break;
    case RequestKind::Discard:
      request = TableDiscard{in.card()};
      break;
    case RequestKind::Show:
      request = TableShow{in.card()};
      break;
    case RequestKind::Declare:
      request = TableDeclare{in.melds()};
      break;
    case RequestKind::Leave:
      request = TableLeave{};
      break;
    case RequestKind::Drop:
      request = TableDrop{};
      break;
    // Reached by kind 0 and by numbers past the last one. The request stays empty, and end() below
    // returns the error.
    default:
      in.fail("request kind " + std::to_string(kind));
  }
  // Also catches trailing bytes: a Drop has no body, so one byte after its kind makes the whole
  // request invalid.
  if (!in.end(error)) return std::nullopt;
  return request;
}

std::optional<TableUpdate> decodeTableUpdate(std::span<const std::uint8_t> bytes, std::string& error) {
  Reader in(bytes);
  const std::uint8_t kind = in.begin();
  std::optional<TableUpdate> update;
  switch (static_cast<UpdateKind>(kind)) {
    case UpdateKind::Dealt: {
      TableDealt dealt;
      dealt.seats = static_cast<std::uint8_t>(in.seat());
      dealt.seat = static_cast<std::uint8_t>(in.seat());
      // millis() gives seconds as a double, so the way back must round: a product a hair below
      // 15000 would lose a millisecond if it were cut off.
      dealt.turnMillis = static_cast<std::uint32_t>(std::llround(in.millis(MAX_TURN_SECONDS) * 1000.0));
      dealt.commitment = in.text8();
      for (int n = in.u8(); n > 0 && in.ok(); --n)
        dealt.userSeats.push_back(static_cast<std::uint8_t>(in.seat()));
      // Compares two fields, so it runs once both have been read, and only if nothing failed
      // earlier.
      if (in.ok() && (dealt.seats < 2 || dealt.seat > dealt.seats))
        in.fail("seat " + std::to_string(dealt.seat) + " of " + std::to_string(dealt.seats));
      if (in.ok() && !isCommitment(dealt.commitment)) in.fail("a commitment that is not 64 hex digits");
      update = std::move(dealt);
      break;
    }
    case UpdateKind::Events: {
      TableEvents events;
      // Each event starts with its own kind byte and has no length, so after one bad event the
      // next cannot be found. The loop stops there and the whole update is dropped.
      for (int n = in.u8(); n > 0 && in.ok(); --n) events.events.push_back(in.event());
      update = std::move(events);
      break;
    }
    case UpdateKind::Snapshot: {
      TableSnapshot snapshot;
      snapshot.view = in.view();
      for (int n = in.u8(); n > 0 && in.ok(); --n) snapshot.playedForYou.push_back(in.event());
      update = std::move(snapshot);
      break;
    }
    case UpdateKind::Revealed: {
      TableRevealed revealed;
      revealed.deck = in.cards();
      revealed.salt = in.text8();
      update = std::move(revealed);
      break;
    }
    case UpdateKind::Refused: {
      TableRefused refused;
      refused.refusal = in.u8();
      // The number is kept as a raw byte in the message, so this test is what makes it name a
      // known refusal.
      if (in.ok() && refused.refusal > static_cast<std::uint8_t>(LAST_REFUSAL))
        in.fail("refusal " + std::to_string(refused.refusal));
      refused.reason = in.text16();
      update = std::move(refused);
      break;
    }
    default:
      in.fail("update kind " + std::to_string(kind));
  }
  if (!in.end(error)) return std::nullopt;
  return update;
}

}  // namespace rummy::roomprotocol
