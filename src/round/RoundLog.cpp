/*
 * Turns a round's setup, commands and outcomes into JSON objects, one per output line, and
 * rebuilds setups and commands from such objects. `beginRound` comes before the round's first
 * `record`, because the setup line holds the deck that the commands after it play on. `record`
 * writes the command, then its events or refusal, then, with `mShared` set, the lines all peers
 * have in common; they all go out through `write`, which adds the clock reading. The two
 * `...FromJson` readers must know the same field names as the `toJson` writers, and answer nothing
 * at the first field they cannot use.
 */
#include "round/RoundLog.h"

#include <string>
#include <type_traits>

#include "rules/CardNotation.h"

namespace rummy::round {

using nlohmann::json;

namespace {

// Packs a log may name; a round never holds more.
constexpr int MAX_PACKS = 16;

// Used only in the branches no type takes, which clang counts as unused.
template <class>
[[maybe_unused]] constexpr bool ALWAYS_FALSE = false;

// Keeps the order of the cards, which carries meaning for a deck (the dealing order) and for a
// reordered hand.
json cardsJson(const std::vector<Card>& cards) {
  json list = json::array();
  for (const Card& card : cards) list.push_back(toNotation(card));
  return list;
}

// A meld is written as the bare list of its cards. Its kind is not stored, so `commandFromJson`
// builds the meld again from the cards alone.
json meldsJson(const std::vector<Meld>& melds) {
  json list = json::array();
  for (const Meld& meld : melds) list.push_back(cardsJson(meld.getAllCards()));
  return list;
}

// A hand or a show card belongs to a seat and needs its number to be told apart, as in "hand:1".
// The other zones exist once on the table, so their name is enough.
std::string placeText(Place place) {
  std::string text(toString(place.zone));
  if (place.zone == Zone::Hand || place.zone == Zone::ShowCard) text += ":" + std::to_string(place.seat);
  return text;
}

// The type is checked first because `get<std::string>` throws on a number or an object, while a
// bad log line should come out as nothing.
std::optional<Card> cardFrom(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return parseCardNotation(value.get<std::string>(), MAX_PACKS);
}

// One unreadable card rejects the whole list, since a deck or hand with a gap would play
// differently. An empty array is a valid, empty list and not the same as nothing.
std::optional<std::vector<Card>> cardsFrom(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<Card> cards;
  for (const json& item : value) {
    std::optional<Card> card = cardFrom(item);
    if (!card) return std::nullopt;
    cards.push_back(*card);
  }
  return cards;
}

// Accepts JSON integers: 3 is read, while 3.0, "3" and a missing key give nothing. On a value that
// is no object `find` returns `end()`, so such a line ends here too.
std::optional<int> intFrom(const json& line, const char* key) {
  auto found = line.find(key);
  if (found == line.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<int>();
}

}  // namespace

// The stamp goes into a copy, since the line is the caller's. A line is left unstamped when it has
// the key "shared", whatever its value, because one machine's clock reading would make the peers'
// lists differ.
void RoundLog::write(const json& line) {
  if (mClock && !line.contains("shared")) {
    json stamped = line;
    stamped["clock"] = mClock();
    mOut << stamped.dump() << '\n';
    return;
  }
  mOut << line.dump() << '\n';
}

// The deck is written a second time as a shared line because the setup line also holds the time
// and `local`, the seat of this device, which are not the same for every peer.
void RoundLog::beginRound(const RoundSetup& setup, double now) {
  write({{"t", now}, {"round", toJson(setup)}});
  if (mShared) write({{"shared", true}, {"deck", cardsJson(setup.deck)}});
}

// The order of writing is part of the format: the command, then what came of it, then the shared
// lines. A refused command is logged as well, followed by its refusal.
void RoundLog::record(double now, const Command& command, const Outcome& outcome) {
  json line = toJson(command);
  line["t"] = now;
  write(line);
  for (const json& result : outcomeLines(now, outcome)) write(result);
  if (mShared)
    for (const json& shared : sharedLines(command, outcome)) write(shared);
  // Flushed once per command, so that the lines of a finished command have left the stream's
  // buffer even if the program stops abruptly during the next one.
  mOut.flush();
}

// A refused command changed nothing on the table, so it leaves no shared line; the refusal is seen
// in the log of the peer that recorded it.
std::vector<json> RoundLog::sharedLines(const Command& command, const Outcome& outcome) {
  std::vector<json> lines;
  // The deal follows from the deck order, which has its own line.
  if (!outcome.accepted() || std::holds_alternative<Deal>(command)) return lines;
  for (const Event& event : outcome.events) {
    // Order and grouping are a hand's private arrangement, which other devices are not told. A
    // time-out is skipped because the moves it causes are events of their own and still get their
    // lines.
    if (std::holds_alternative<HandReordered>(event) || std::holds_alternative<HandGrouped>(event) ||
        std::holds_alternative<TurnTimedOut>(event))
      continue;
    json line = toJson(event);
    // The hand slot and the deadline are local to one peer. Erasing a key that is absent does
    // nothing, so the events without these fields need no case of their own: `cardMoved` loses
    // "index", `turnChanged` loses "deadline", `seatDropped` stays as it is.
    line.erase("index");
    line.erase("deadline");
    line["shared"] = true;
    lines.push_back(std::move(line));
  }
  return lines;
}

// A refusal gives exactly one line. An accepted command gives one line per event in the order they
// happened, which may be no line at all.
std::vector<json> RoundLog::outcomeLines(double now, const Outcome& outcome) {
  std::vector<json> lines;
  if (!outcome.accepted()) {
    lines.push_back(
        {{"t", now}, {"refused", std::string(toString(outcome.refusal))}, {"reason", outcome.reason}});
    return lines;
  }
  for (const Event& event : outcome.events) {
    // Events carry no time themselves, so each one takes the time of the command that caused it.
    json line = toJson(event);
    line["t"] = now;
    lines.push_back(std::move(line));
  }
  return lines;
}

json RoundLog::toJson(const RoundSetup& setup) {
  json line = {{"seats", setup.seats},
               {"local", setup.localSeat},
               {"turnSeconds", setup.turnSeconds},
               {"deck", cardsJson(setup.deck)}};
  // Left out when empty; `setupFromJson` reads a missing "users" as an empty list, so the setup
  // comes back the same.
  if (!setup.userSeats.empty()) line["users"] = setup.userSeats;
  // Written only when set, so that the logs of tables without it read as before.
  if (setup.wrongShowPutsOut) line["wrongShowPutsOut"] = true;
  return line;
}

// The branches are chosen at compile time. The `static_assert` in the last one depends on `T`, so
// it fails the build as soon as a command type without a branch is added. A new command also needs
// its name in `commandFromJson`, which the compiler does not check.
json RoundLog::toJson(const Command& command) {
  return std::visit(
      [](const auto& c) -> json {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Deal>) {
          return {{"command", "deal"}};
        } else if constexpr (std::is_same_v<T, BeginTurns>) {
          return {{"command", "beginTurns"}, {"seat", c.seat}};
        } else if constexpr (std::is_same_v<T, TakeDeckTop>) {
          return {{"command", "takeDeckTop"}, {"seat", c.seat}};
        } else if constexpr (std::is_same_v<T, TakeOpenCard>) {
          return {{"command", "takeOpenCard"}, {"seat", c.seat}, {"slot", c.slot}};
        } else if constexpr (std::is_same_v<T, Reorder>) {
          return {{"command", "reorder"}, {"seat", c.seat}, {"order", cardsJson(c.order)}};
        } else if constexpr (std::is_same_v<T, Discard>) {
          return {{"command", "discard"}, {"seat", c.seat}, {"card", toNotation(c.card)}};
        } else if constexpr (std::is_same_v<T, Group>) {
          return {{"command", "group"}, {"seat", c.seat}, {"cards", cardsJson(c.cards)}};
        } else if constexpr (std::is_same_v<T, Show>) {
          return {{"command", "show"}, {"seat", c.seat}, {"card", toNotation(c.card)}};
        } else if constexpr (std::is_same_v<T, Declare>) {
          json line = {{"command", "declare"}, {"seat", c.seat}};
          // The key is missing when the command names no melds and is an empty array when it names
          // an empty list. The difference must survive, as a seat that names none declares its
          // groups.
          if (c.melds) line["melds"] = meldsJson(*c.melds);
          return line;
        } else if constexpr (std::is_same_v<T, TimeOut>) {
          return {{"command", "timeOut"}, {"seat", c.seat}};
        } else if constexpr (std::is_same_v<T, DropSeat>) {
          json line = {{"command", "dropSeat"}, {"seat", c.seat}};
          if (c.melds) line["melds"] = meldsJson(*c.melds);
          return line;
        } else if constexpr (std::is_same_v<T, HandToComputer>) {
          return {{"command", "handToComputer"}, {"seat", c.seat}};
        } else if constexpr (std::is_same_v<T, HandToUser>) {
          return {{"command", "handToUser"}, {"seat", c.seat}};
        } else if constexpr (std::is_same_v<T, Drop>) {
          return {{"command", "drop"}, {"seat", c.seat}};
        } else {
          static_assert(ALWAYS_FALSE<T>, "every command has a log form");
        }
      },
      command);
}

// Works like the form for commands, including the build failure for an event type without a
// branch. There is no reader for events here; the time is added by `outcomeLines`.
json RoundLog::toJson(const Event& event) {
  return std::visit(
      [](const auto& e) -> json {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, CardMoved>) {
          return {{"event", "cardMoved"},
                  {"card", toNotation(e.card)},
                  {"from", placeText(e.from)},
                  {"to", placeText(e.to)},
                  {"index", e.index}};
        } else if constexpr (std::is_same_v<T, TurnChanged>) {
          json line = {{"event", "turnChanged"}, {"seat", e.seat}};
          // A turn without a deadline has no key at all, rather than a null or a zero that could
          // pass for a time.
          if (e.deadline) line["deadline"] = *e.deadline;
          return line;
        } else if constexpr (std::is_same_v<T, TurnTimedOut>) {
          return {{"event", "turnTimedOut"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, HandReordered>) {
          return {{"event", "handReordered"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, HandGrouped>) {
          return {{"event", "handGrouped"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, DeckRefilled>) {
          return {{"event", "deckRefilled"}, {"cards", e.cards}};
        } else if constexpr (std::is_same_v<T, ShowStarted>) {
          return {{"event", "showStarted"}, {"seat", e.seat}, {"card", toNotation(e.card)}};
        } else if constexpr (std::is_same_v<T, SeatDeclared>) {
          return {{"event", "seatDeclared"}, {"seat", e.seat},     {"correct", e.correct},
                  {"first", e.first},        {"points", e.points}, {"melds", meldsJson(e.melds)}};
        } else if constexpr (std::is_same_v<T, SeatDropped>) {
          return {{"event", "seatDropped"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, SeatHandedToComputer>) {
          return {{"event", "seatHandedToComputer"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, SeatHandedToUser>) {
          return {{"event", "seatHandedToUser"}, {"seat", e.seat}};
        } else if constexpr (std::is_same_v<T, RoundSettled>) {
          return {{"event", "roundSettled"},
                  {"winner", e.winner},
                  {"winnings", e.winnings},
                  {"wrongShowSeat", e.wrongShowSeat},
                  {"points", e.points}};
        } else {
          static_assert(ALWAYS_FALSE<T>, "every event has a log form");
        }
      },
      event);
}

// "seats", "local", "turnSeconds" and "deck" are required; "users" and "wrongShowPutsOut" may be
// missing and then keep their defaults, but reject the setup when present with the wrong type.
// Ranges are not checked here: seven seats are read as seven, and `Refusal::BadSetup` exists for
// such a count.
std::optional<RoundSetup> RoundLog::setupFromJson(const json& json) {
  if (!json.is_object()) return std::nullopt;
  RoundSetup setup;
  std::optional<int> seats = intFrom(json, "seats");
  std::optional<int> local = intFrom(json, "local");
  auto turn = json.find("turnSeconds");
  auto deck = json.find("deck");
  if (!seats || !local || turn == json.end() || !turn->is_number() || deck == json.end()) return std::nullopt;
  std::optional<std::vector<Card>> cards = cardsFrom(*deck);
  if (!cards) return std::nullopt;
  if (auto users = json.find("users"); users != json.end()) {
    if (!users->is_array()) return std::nullopt;
    // `auto` is needed because the parameter named `json` hides the type alias of that name inside
    // this function.
    for (const auto& user : *users) {
      if (!user.is_number_integer()) return std::nullopt;
      setup.userSeats.push_back(user.get<int>());
    }
  }
  setup.seats = *seats;
  setup.localSeat = *local;
  // Any JSON number passes the check above, so 92 and 92.5 are both read as a double.
  setup.turnSeconds = turn->get<double>();
  setup.deck = std::move(*cards);
  if (auto putsOut = json.find("wrongShowPutsOut"); putsOut != json.end()) {
    if (!putsOut->is_boolean()) return std::nullopt;
    setup.wrongShowPutsOut = putsOut->get<bool>();
  }
  return setup;
}

std::optional<Command> RoundLog::commandFromJson(const json& line) {
  auto name = line.find("command");
  if (name == line.end() || !name->is_string()) return std::nullopt;
  const std::string command = name->get<std::string>();
  // Handled before the seat is read, since a deal belongs to no seat and its line has no such
  // field. Every other command needs one.
  if (command == "deal") return Deal{};
  const std::optional<int> seat = intFrom(line, "seat");
  if (!seat) return std::nullopt;
  if (command == "beginTurns") return BeginTurns{*seat};
  if (command == "takeDeckTop") return TakeDeckTop{*seat};
  if (command == "timeOut") return TimeOut{*seat};
  if (command == "handToComputer") return HandToComputer{*seat};
  if (command == "handToUser") return HandToUser{*seat};
  if (command == "drop") return Drop{*seat};
  if (command == "takeOpenCard") {
    const std::optional<int> slot = intFrom(line, "slot");
    if (!slot) return std::nullopt;
    return TakeOpenCard{*seat, *slot};
  }
  if (command == "discard" || command == "show") {
    // `contains` must come first: on a const object, `operator[]` with a missing key is undefined
    // behaviour and does not report an error.
    std::optional<Card> card = line.contains("card") ? cardFrom(line["card"]) : std::nullopt;
    if (!card) return std::nullopt;
    if (command == "discard") return Discard{*seat, *card};
    return Show{*seat, *card};
  }
  if (command == "reorder" || command == "group") {
    const char* key = command == "reorder" ? "order" : "cards";
    std::optional<std::vector<Card>> cards = line.contains(key) ? cardsFrom(line[key]) : std::nullopt;
    if (!cards) return std::nullopt;
    if (command == "reorder") return Reorder{*seat, std::move(*cards)};
    return Group{*seat, std::move(*cards)};
  }
  if (command == "declare" || command == "dropSeat") {
    // Stays without a value when the line has no "melds"; `emplace` below gives it an empty list
    // before the loop, so "melds":[] comes back as a list with nothing in it.
    std::optional<std::vector<Meld>> list;
    if (auto melds = line.find("melds"); melds != line.end()) {
      if (!melds->is_array()) return std::nullopt;
      list.emplace();
      for (const json& meld : *melds) {
        std::optional<std::vector<Card>> cards = cardsFrom(meld);
        if (!cards) return std::nullopt;
        list->emplace_back(std::move(*cards));
      }
    }
    if (command == "declare") return Declare{*seat, std::move(list)};
    return DropSeat{*seat, std::move(list)};
  }
  // Reached by a line that has a seat but a command name not known here.
  return std::nullopt;
}

}  // namespace rummy::round
