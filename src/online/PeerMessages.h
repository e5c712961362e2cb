#pragma once
// The messages the peers of an online table exchange: one struct per remote call, with the call's name as
// sent and where it goes, and one codec over the room client's tagged arguments. A seat is named by its
// number (`mID`, alike on every peer); a card travels as face value, suit and pack; melds as six parallel
// int arrays (`MeldArrays`).
//
//   auto bytes = encodePeerMessage(CardAddedAck{3});        // send under peerMessageName(...)
//   auto read = decodePeerMessage("cardAddedAck", bytes);   // read.message, or read.error
//
// Decoding checks the shape (names, tags, counts, nothing left over, cards that exist); whether the sender
// may send it is PeerMessageChecks' question.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rooms/RoomTypes.h"
#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::online {

// The cards of all melds end to end, described by five parallel arrays; entry k of `meldCountArray` is the
// number of cards of meld k.
struct MeldArrays {
  std::vector<int> faceValues, values, ranks, symbols, deckNumbers, meldCountArray;
  bool operator==(const MeldArrays&) const = default;
};

MeldArrays flattenMelds(const std::vector<Meld>& melds);
// The melds again; nothing when the arrays disagree in length, a count is not positive, the counts do not
// add up to the cards, or a card does not exist.
std::optional<std::vector<Meld>> rebuildMelds(const MeldArrays& arrays);

// The card as a receiver makes it from its three wire fields; nothing for a card that does not exist.
std::optional<Card> cardFromWire(int faceValue, int symbol, int deckNumber);

// ---- the catalogue ------------------------------------------------------------------------------------
// The table may start (or give up): master, room full or wait over, to all.
struct OnPlayersFound {
  bool operator==(const OnPlayersFound&) const = default;
};
// The deck order: master, table start, to all.
struct SetCardIndices {
  std::vector<int> indices;
  bool operator==(const SetCardIndices&) const = default;
};
// A seat's profile: any peer while connected, to the others.
struct SendPlayerInfo {
  int playerId = 0;
  int picID = 0;
  std::string name;
  std::string avatarUrl;
  bool operator==(const SendPlayerInfo&) const = default;
};
// The sender's deal is done: every peer, to the master. Carries the sender's room number.
struct DealAck {
  int actorNumber = 0;
  bool operator==(const DealAck&) const = default;
};
// The first turn, the master's own seat: master, to all.
struct SetFirstTurn {
  int playerID = 0;
  bool operator==(const SetFirstTurn&) const = default;
};
// Seat took the closed deck's top card: the taking seat's peer, to the others.
struct OnNewCardTaken {
  int playerID = 0;
  bool operator==(const OnNewCardTaken&) const = default;
};
// Seat took the open card: the taking seat's peer, to the others.
struct OnDiscardCardTaken {
  int playerID = 0;
  bool operator==(const OnDiscardCardTaken&) const = default;
};
// A take was applied: to the master.
struct CardAddedAck {
  int playerID = 0;
  bool operator==(const CardAddedAck&) const = default;
};
// Seat discarded a card: the discarding seat's peer, to the others.
struct OnCardDroppedByOtherPlayer {
  int playerId = 0;
  int faceValue = 0;
  int symbol = 0;
  int deckNumber = 0;
  bool operator==(const OnCardDroppedByOtherPlayer&) const = default;
};
// A discard was applied: to the master.
struct CardDiscardedAck {
  int playerID = 0;
  bool operator==(const CardDiscardedAck&) const = default;
};
// The turn passes to a seat: master, to all.
struct SetPlayerTurn {
  int playerID = 0;
  bool operator==(const SetPlayerTurn&) const = default;
};
// Seat declared its melds; `playersDeclared` counts the declarations so far: the declaring seat's peer, to
// the others.
struct DeclarePlayer {
  int playerID = 0;
  MeldArrays melds;
  int playersDeclared = 0;
  bool operator==(const DeclarePlayer&) const = default;
};
// Every seat declared: any peer that saw the last declaration, to all.
struct AnnounceResults {
  bool operator==(const AnnounceResults&) const = default;
};
// The hand of a user put out for a wrong show: its peer, to the others.
struct SetPlayerMelds {
  int playerID = 0;
  MeldArrays melds;
  bool operator==(const SetPlayerMelds&) const = default;
};
// Accepted from any seat's own user, to the master, which passes the turn on from that seat. No path of a
// round sends it; a control may.
struct SetNextTurn {
  int playerID = 0;
  bool operator==(const SetNextTurn&) const = default;
};

using PeerMessage =
    std::variant<OnPlayersFound, SetCardIndices, SendPlayerInfo, DealAck, SetFirstTurn, OnNewCardTaken,
                 OnDiscardCardTaken, CardAddedAck, OnCardDroppedByOtherPlayer, CardDiscardedAck,
                 SetPlayerTurn, DeclarePlayer, AnnounceResults, SetPlayerMelds, SetNextTurn>;

// The remote call's name as sent ("onPlayersFound", "dealACK", ...).
std::string_view peerMessageName(const PeerMessage& message);
// Where the message goes: all (the sender handles it at once too), the others, or the master.
platform::RpcTarget peerMessageTarget(const PeerMessage& message);
std::vector<std::uint8_t> encodePeerMessage(const PeerMessage& message);

struct DecodedPeerMessage {
  std::optional<PeerMessage> message;
  std::string error;  // why it did not decode
};
DecodedPeerMessage decodePeerMessage(std::string_view name, std::span<const std::uint8_t> arguments);

}  // namespace rummy::online
