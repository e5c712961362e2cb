/*
 * Turns a PeerMessage into a call name, a target and argument bytes, and back. The variant's index
 * selects the name and target in one table, and a single list of fields per message serves both
 * writing and reading, so the two directions cannot differ in order. Decoding finds the index by
 * name, creates an empty message of that type, fills it from the bytes, and hands it out only
 * after the reader and the card and meld checks agree. Melds travel as parallel arrays with a
 * count per meld.
 */
#include "online/PeerMessages.h"

#include <array>
#include <type_traits>
#include <utility>

#include "platform/rooms/RpcArguments.h"

namespace rummy::online {
namespace {

using platform::RpcTarget;

// A row is found by the variant's index alone. The table takes its size from the variant, so a row
// left out still compiles and leaves an empty name at the end.
struct Route {
  std::string_view name;
  RpcTarget target;
};

// In the order of the alternatives of PeerMessage.
constexpr std::array<Route, std::variant_size_v<PeerMessage>> ROUTES{{
    {"onPlayersFound", RpcTarget::All},
    {"setCardIndices", RpcTarget::All},
    {"sendPlayerInfo", RpcTarget::Others},
    {"dealACK", RpcTarget::MasterClient},
    {"setFirstTurn", RpcTarget::All},
    {"onNewCardTaken", RpcTarget::Others},
    {"onDiscardCardTaken", RpcTarget::Others},
    {"cardAddedAck", RpcTarget::MasterClient},
    {"onCardDroppedByOtherPlayer", RpcTarget::Others},
    {"cardDiscardedAck", RpcTarget::MasterClient},
    {"setPlayerTurn", RpcTarget::All},
    {"declarePlayer", RpcTarget::Others},
    {"announceResults", RpcTarget::All},
    {"setPlayerMelds", RpcTarget::Others},
    {"setNextTurn", RpcTarget::MasterClient},
}};

// Every field of a message in wire order; `visit` is called with a reference to each.
template <class Message, class Visit>
void forFields(Message& m, Visit&& visit) {
  using T = std::remove_cvref_t<Message>;
  if constexpr (std::is_same_v<T, SetCardIndices>) {
    visit(m.indices);
  } else if constexpr (std::is_same_v<T, SendPlayerInfo>) {
    // The comma operator runs these strictly left to right, which fixes the wire order; as
    // arguments of one call their order would be unspecified.
    visit(m.playerId), visit(m.picID), visit(m.name), visit(m.avatarUrl);
  } else if constexpr (std::is_same_v<T, DealAck>) {
    visit(m.actorNumber);
  } else if constexpr (std::is_same_v<T, OnCardDroppedByOtherPlayer>) {
    visit(m.playerId), visit(m.faceValue), visit(m.symbol), visit(m.deckNumber);
  } else if constexpr (std::is_same_v<T, DeclarePlayer>) {
    visit(m.playerID), visit(m.melds), visit(m.playersDeclared);
  } else if constexpr (std::is_same_v<T, SetPlayerMelds>) {
    visit(m.playerID), visit(m.melds);
  } else if constexpr (requires { m.playerID; }) {
    // Catches messages whose only field is playerID; those with more fields need a branch above,
    // or the rest would not be sent. A message without playerID that reaches this point has no
    // arguments.
    visit(m.playerID);
  }
}

// Arrays is deduced as const when writing and non-const when reading, so one list serves both.
template <class Arrays, class Visit>
void forArrays(Arrays& a, Visit&& visit) {
  visit(a.faceValues), visit(a.values), visit(a.ranks), visit(a.symbols), visit(a.deckNumbers),
      visit(a.meldCountArray);
}

struct FieldWriter {
  platform::RpcArgumentWriter& out;
  void operator()(int value) const { out.writeInt(value); }
  void operator()(const std::vector<int>& values) const { out.writeIntArray(values); }
  void operator()(const std::string& text) const { out.writeString(text); }
  void operator()(const MeldArrays& arrays) const { forArrays(arrays, *this); }
};

// A failed read leaves 0 or an empty value and the walk goes on; decodePeerMessage asks the reader
// for errors once all fields are done.
struct FieldReader {
  platform::RpcArgumentReader& in;
  void operator()(int& value) const { value = in.readInt().value_or(0); }
  void operator()(std::vector<int>& values) const { values = in.readIntArray().value_or(std::vector<int>{}); }
  void operator()(std::string& text) const { text = in.readString().value_or(std::string{}); }
  void operator()(MeldArrays& arrays) const { forArrays(arrays, *this); }
};

// Turns a run-time index into the compile-time one that in_place_index needs, by trying I = 0, 1,
// 2 and so on. The last alternative is returned untested, so the caller must pass an index within
// the variant.
template <std::size_t I = 0>
PeerMessage blankMessage(std::size_t index) {
  if constexpr (I + 1 < std::variant_size_v<PeerMessage>) {
    if (index != I) return blankMessage<I + 1>(index);
  }
  return PeerMessage(std::in_place_index<I>);
}

}  // namespace

// Melds of 3 and 4 cards become five arrays of 7 entries and the counts {3, 4}. An empty meld
// would add a count of 0, which rebuildMelds refuses.
MeldArrays flattenMelds(const std::vector<Meld>& melds) {
  MeldArrays out;
  for (const Meld& meld : melds) {
    for (const Card& card : meld.getAllCards()) {
      out.faceValues.push_back(card.mFaceValue);
      out.values.push_back(card.mValue);
      out.ranks.push_back(card.mRank);
      out.symbols.push_back(static_cast<int>(card.mSymbol));
      out.deckNumbers.push_back(card.mDeck);
    }
    out.meldCountArray.push_back(meld.getCardCount());
  }
  return out;
}

// The suit's number is checked before the cast to the enum; face value and pack are left to
// Card::make.
std::optional<Card> cardFromWire(int faceValue, int symbol, int deckNumber) {
  if (symbol < 0 || symbol > static_cast<int>(CardSymbols::None)) return std::nullopt;
  return Card::make(static_cast<CardSymbols>(symbol), faceValue, deckNumber);
}

// Deals the cards out in order: with counts {3, 4}, the card at k = 2 closes the first meld and
// the one at k = 6 the second. Arrays that are all empty give an empty list, which is a valid
// result and not a failure.
std::optional<std::vector<Meld>> rebuildMelds(const MeldArrays& arrays) {
  const std::size_t cards = arrays.faceValues.size();
  if (arrays.values.size() != cards || arrays.ranks.size() != cards || arrays.symbols.size() != cards ||
      arrays.deckNumbers.size() != cards)
    return std::nullopt;
  std::vector<Meld> melds;
  std::vector<Card> current;
  std::size_t meld = 0;
  for (std::size_t k = 0; k < cards; ++k) {
    // A count of 0 or less could never equal the number of cards gathered, so that meld would
    // never close.
    if (meld >= arrays.meldCountArray.size() || arrays.meldCountArray[meld] <= 0) return std::nullopt;
    // The receiver makes the card from face value, suit and pack; the value and rank follow from those.
    auto card = cardFromWire(arrays.faceValues[k], arrays.symbols[k], arrays.deckNumbers[k]);
    if (!card) return std::nullopt;
    current.push_back(*card);
    if (static_cast<int>(current.size()) == arrays.meldCountArray[meld]) {
      melds.emplace_back(std::move(current));
      // A moved-from vector has no promised content, so it is emptied before the next meld.
      current.clear();
      ++meld;
    }
  }
  // Counts {3, 4} with 5 cards leave two cards over; with 3 cards they leave the second count
  // unused. Both are refused.
  if (!current.empty() || meld != arrays.meldCountArray.size()) return std::nullopt;
  return melds;
}

std::string_view peerMessageName(const PeerMessage& message) {
  return ROUTES[message.index()].name;
}

platform::RpcTarget peerMessageTarget(const PeerMessage& message) {
  return ROUTES[message.index()].target;
}

std::vector<std::uint8_t> encodePeerMessage(const PeerMessage& message) {
  platform::RpcArgumentWriter out;
  std::visit([&](const auto& m) { forFields(m, FieldWriter{out}); }, message);
  return out.take();
}

// The message is set only when every check passes. Cards and melds are rebuilt here just as a
// test; the message keeps its wire fields.
DecodedPeerMessage decodePeerMessage(std::string_view name, std::span<const std::uint8_t> arguments) {
  DecodedPeerMessage result;
  std::size_t index = 0;
  while (index < ROUTES.size() && ROUTES[index].name != name) ++index;
  if (index == ROUTES.size()) {
    result.error = "unknown message";
    return result;
  }
  PeerMessage message = blankMessage(index);
  platform::RpcArgumentReader in(arguments);
  std::visit([&](auto& m) { forFields(m, FieldReader{in}); }, message);
  if (!in.ok()) {
    result.error = in.error();
  } else if (!in.atEnd()) {
    result.error = "more arguments than the message has";
  } else if (const auto* drop = std::get_if<OnCardDroppedByOtherPlayer>(&message);
             drop && !cardFromWire(drop->faceValue, drop->symbol, drop->deckNumber)) {
    result.error = "no such card";
  } else if (const auto* declare = std::get_if<DeclarePlayer>(&message);
             declare && !rebuildMelds(declare->melds)) {
    result.error = "melds that do not rebuild";
  } else if (const auto* melds = std::get_if<SetPlayerMelds>(&message);
             melds && !rebuildMelds(melds->melds)) {
    result.error = "melds that do not rebuild";
  } else {
    result.message = std::move(message);
  }
  return result;
}

}  // namespace rummy::online
