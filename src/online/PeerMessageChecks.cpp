/*
 * Decides whether a decoded message may be acted on, and answers with a reason for refusal or an
 * empty string. The message's type picks the rule: first who may send it, judged by the sender's
 * room number against the master and the seat's owner, then what it names, judged against the deck
 * size or the hands of the round. Nothing is changed here, so the answer holds only for the table
 * state passed in.
 */
#include "online/PeerMessageChecks.h"

#include <algorithm>

#include "round/Round.h"

namespace rummy::online {
namespace {

// Right length, every index in range and no index twice together make a permutation. With a deck
// of 3, {0, 2, 2} stops at the second 2.
std::string checkDeckOrder(const std::vector<int>& indices, int deckSize) {
  if (static_cast<int>(indices.size()) != deckSize) return "a deck order of the wrong length";
  std::vector<bool> seen(indices.size(), false);
  for (int index : indices) {
    // The range is tested before the lookup, since a negative index cast to size_t would read far
    // outside `seen`.
    if (index < 0 || index >= deckSize || seen[static_cast<std::size_t>(index)])
      return "a deck order that is not a permutation";
    seen[static_cast<std::size_t>(index)] = true;
  }
  return {};
}

// The seat's own user, or the master for a computer seat.
std::string checkSeatSender(int seatId, int sender, const TableAuthority& table) {
  const SeatOwner* seat = table.seat(seatId);
  if (!seat) return "no seat " + std::to_string(seatId);
  if (seat->isComputer() ? sender != table.masterActor : sender != seat->actorNumber)
    return "seat " + std::to_string(seatId) + " is not the sender's";
  return {};
}

// Without a round, or with a seat not in it, even an empty list of cards is refused; with one, an
// empty list passes.
std::string checkHeld(int seatId, const std::vector<Card>& cards, const TableAuthority& table) {
  if (!table.round || !table.round->hasSeat(seatId)) return "no round for seat " + std::to_string(seatId);
  for (const Card& card : cards)
    if (!table.round->isHandCard(card, seatId))
      return "seat " + std::to_string(seatId) + " does not hold " + card.toString();
  return {};
}

// Melds that do not rebuild give no cards here; decodePeerMessage refuses those earlier.
std::vector<Card> cardsOf(const MeldArrays& arrays) {
  std::vector<Card> cards;
  for (const Meld& meld : rebuildMelds(arrays).value_or(std::vector<Meld>{}))
    cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
  return cards;
}

}  // namespace

// The pointer leads into `seats` and is good only while that vector stays unchanged.
const SeatOwner* TableAuthority::seat(int id) const {
  auto it = std::find_if(seats.begin(), seats.end(), [id](const SeatOwner& s) { return s.seat == id; });
  return it == seats.end() ? nullptr : &*it;
}

std::string refusePeerMessage(const PeerMessage& message, int sender, const TableAuthority& table) {
  // Sender 0 never counts as the master, because masterActor is also 0 until it is set.
  const bool fromMaster = sender != 0 && sender == table.masterActor;
  const auto masterOnly = [&]() -> std::string { return fromMaster ? "" : "only the master sends it"; };
  const auto knownSeat = [&](int id) -> std::string {
    return table.seat(id) ? "" : "no seat " + std::to_string(id);
  };
  return std::visit(
      [&](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, OnPlayersFound>) {
          return masterOnly();
        } else if constexpr (std::is_same_v<T, SetCardIndices>) {
          if (auto why = masterOnly(); !why.empty()) return why;
          return checkDeckOrder(m.indices, table.deckSize);
        } else if constexpr (std::is_same_v<T, SetFirstTurn> || std::is_same_v<T, SetPlayerTurn>) {
          if (auto why = masterOnly(); !why.empty()) return why;
          return knownSeat(m.playerID);
        } else if constexpr (std::is_same_v<T, SendPlayerInfo>) {
          return checkSeatSender(m.playerId, sender, table);
        } else if constexpr (std::is_same_v<T, DealAck>) {
          return m.actorNumber == sender ? "" : "a deal acknowledged for another user";
        } else if constexpr (std::is_same_v<T, CardAddedAck> || std::is_same_v<T, CardDiscardedAck>) {
          // The seat named is the one whose move is acknowledged, not the acknowledging user's
          // own, so it is not compared with the sender.
          return knownSeat(m.playerID);
        } else if constexpr (std::is_same_v<T, OnNewCardTaken> || std::is_same_v<T, OnDiscardCardTaken> ||
                             std::is_same_v<T, SetNextTurn>) {
          return checkSeatSender(m.playerID, sender, table);
        } else if constexpr (std::is_same_v<T, OnCardDroppedByOtherPlayer>) {
          if (auto why = checkSeatSender(m.playerId, sender, table); !why.empty()) return why;
          auto card = cardFromWire(m.faceValue, m.symbol, m.deckNumber);
          if (!card) return "no such card";
          return checkHeld(m.playerId, {*card}, table);
        } else if constexpr (std::is_same_v<T, DeclarePlayer> || std::is_same_v<T, SetPlayerMelds>) {
          if (auto why = checkSeatSender(m.playerID, sender, table); !why.empty()) return why;
          return checkHeld(m.playerID, cardsOf(m.melds), table);
        } else {
          // A message type added to the variant without a rule of its own above stops the build
          // here.
          static_assert(std::is_same_v<T, AnnounceResults>);
          // Whichever user saw the last declaration sends it.
          return sender != 0 ? "" : "no sender";
        }
      },
      message);
}

}  // namespace rummy::online
