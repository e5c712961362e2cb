/*
 * Judges a decoded peer message against the table as this peer holds it, and answers with the
 * reason for refusing it, or with an empty string when it may be applied. The visitor picks the
 * branch for the message's type and runs small checks in turn, so the first reason found is the
 * one returned. The checks work from one TableAuthority: the seats with their owners, the master,
 * the deck size and the round under way. The answer fits the round only as it stands at that
 * moment: a dropped card must still be in the hand, so the check has to come before the move is
 * applied.
 */
#include "online/PeerMessageChecks.h"

#include <algorithm>

#include "round/Round.h"

namespace rummy::online {
namespace {

// The right length, every index in range and none repeated together prove a permutation, so no
// second pass for missing indices is needed. With a deck of 3, {0, 2, 2} is refused at the last
// index.
std::string checkDeckOrder(const std::vector<int>& indices, int deckSize) {
  if (static_cast<int>(indices.size()) != deckSize) return "a deck order of the wrong length";
  std::vector<bool> seen(indices.size(), false);
  for (int index : indices) {
    // The range tests must stay ahead of the lookup: they keep a negative or too large index from
    // reaching `seen`.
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
  // A computer seat is compared with the current master, so the right to speak for it moves along
  // when the master changes.
  if (seat->isComputer() ? sender != table.masterActor : sender != seat->actorNumber)
    return "seat " + std::to_string(seatId) + " is not the sender's";
  return {};
}

// Needs a round that has the seat, even for an empty list of cards.
std::string checkHeld(int seatId, const std::vector<Card>& cards, const TableAuthority& table) {
  if (!table.round || !table.round->hasSeat(seatId)) return "no round for seat " + std::to_string(seatId);
  // Refusing an oversized list first also bounds the pairwise search for duplicates below by the
  // size of the hand.
  if (cards.size() > table.round->hand(seatId).size())
    return std::to_string(cards.size()) + " cards, more than seat " + std::to_string(seatId) + " holds";
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (!table.round->isHandCard(cards[k], seatId))
      return "seat " + std::to_string(seatId) + " does not hold " + cards[k].toString();
    // Each card is one physical card: melds that name one twice are not the seat's cards.
    if (std::find(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(k), cards[k]) !=
        cards.begin() + static_cast<std::ptrdiff_t>(k))
      return "melds that name " + cards[k].toString() + " twice";
  }
  return {};
}

// The turn is the seat's in this peer's round.
std::string checkTurnHeld(int seatId, const TableAuthority& table) {
  if (!table.round || table.round->phase() != round::Phase::Turns || table.round->turnSeat() != seatId)
    return "the round has no turn of seat " + std::to_string(seatId);
  return {};
}

// The seat's turn is over in this peer's round: the turn went on from it to the next seat.
std::string checkTurnPassed(int seatId, const TableAuthority& table) {
  // The turn must stand exactly one seat on. If seat 2 follows seat 1, a message about seat 1
  // passes while the turn is seat 2's, and is refused while it is still seat 1's or already a
  // later seat's.
  if (!table.round || !table.round->hasSeat(seatId) || table.round->phase() != round::Phase::Turns ||
      table.round->turnSeat() == seatId || table.round->turnSeat() != table.round->nextSeat(seatId))
    return "the round has not passed the turn on from seat " + std::to_string(seatId);
  return {};
}

// The first turn is the master's own seat's, once the cards are dealt.
std::string checkFirstTurn(int seatId, const TableAuthority& table) {
  const SeatOwner* seat = table.seat(seatId);
  if (!seat || seat->isComputer() || seat->actorNumber != table.masterActor)
    return "seat " + std::to_string(seatId) + " is not the master's";
  // The round's own rule decides whether turns may begin, so the condition is not repeated here.
  if (!table.round || !table.round->allows(round::BeginTurns{seatId}, 0))
    return "the round has no first turn to give";
  return {};
}

std::string checkFromUser(int sender, const TableAuthority& table) {
  const bool user = std::any_of(table.seats.begin(), table.seats.end(), [sender](const SeatOwner& s) {
    return !s.isComputer() && s.actorNumber == sender;
  });
  return user ? "" : "the sender plays no seat";
}

// The count of declarations so far, the sender's one included: one to the number of seats.
std::string checkDeclarations(int declared, const TableAuthority& table) {
  // At a table of 4 seats, 1 to 4 pass; 0 is refused because the sender's own declaration counts.
  if (declared < 1 || declared > static_cast<int>(table.seats.size()))
    return std::to_string(declared) + " declarations at a table of " + std::to_string(table.seats.size());
  return {};
}

// Puts the cards of all melds into one list, so that checkHeld finds a card named in two different
// melds as well as one named twice in the same meld.
std::vector<Card> cardsOf(const MeldArrays& arrays) {
  std::vector<Card> cards;
  for (const Meld& meld : rebuildMelds(arrays).value_or(std::vector<Meld>{}))
    cards.insert(cards.end(), meld.getAllCards().begin(), meld.getAllCards().end());
  return cards;
}

}  // namespace

// The pointer leads into `seats` and is good only while that vector stays unchanged; null when no
// seat has the number.
const SeatOwner* TableAuthority::seat(int id) const {
  auto it = std::find_if(seats.begin(), seats.end(), [id](const SeatOwner& s) { return s.seat == id; });
  return it == seats.end() ? nullptr : &*it;
}

std::string refusePeerMessage(const PeerMessage& message, int sender, const TableAuthority& table) {
  // Sender 0 never counts as the master, even if `masterActor` is 0 as well.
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
        } else if constexpr (std::is_same_v<T, SetFirstTurn>) {
          if (auto why = masterOnly(); !why.empty()) return why;
          return checkFirstTurn(m.playerID, table);
        } else if constexpr (std::is_same_v<T, SetPlayerTurn>) {
          if (auto why = masterOnly(); !why.empty()) return why;
          if (auto why = knownSeat(m.playerID); !why.empty()) return why;
          return checkTurnHeld(m.playerID, table);
        } else if constexpr (std::is_same_v<T, SendPlayerInfo>) {
          return checkSeatSender(m.playerId, sender, table);
        } else if constexpr (std::is_same_v<T, DealAck>) {
          return m.actorNumber == sender ? "" : "a deal acknowledged for another user";
        } else if constexpr (std::is_same_v<T, CardAddedAck>) {
          // The seat named is the one that made the move, while the acknowledgement comes from the
          // other users; so the sender must play some seat, not this one.
          if (auto why = knownSeat(m.playerID); !why.empty()) return why;
          return checkFromUser(sender, table);
        } else if constexpr (std::is_same_v<T, CardDiscardedAck>) {
          if (auto why = knownSeat(m.playerID); !why.empty()) return why;
          if (auto why = checkFromUser(sender, table); !why.empty()) return why;
          // A discard is acknowledged only once this peer's round has moved on from the seat,
          // which a take does not require.
          return checkTurnPassed(m.playerID, table);
        } else if constexpr (std::is_same_v<T, OnNewCardTaken> || std::is_same_v<T, OnDiscardCardTaken>) {
          return checkSeatSender(m.playerID, sender, table);
        } else if constexpr (std::is_same_v<T, SetNextTurn>) {
          if (auto why = checkSeatSender(m.playerID, sender, table); !why.empty()) return why;
          return checkTurnPassed(m.playerID, table);
        } else if constexpr (std::is_same_v<T, OnCardDroppedByOtherPlayer>) {
          if (auto why = checkSeatSender(m.playerId, sender, table); !why.empty()) return why;
          // The card is rebuilt from its wire fields first, since only a real card can be looked
          // up in the hand.
          auto card = cardFromWire(m.faceValue, m.symbol, m.deckNumber);
          if (!card) return "no such card";
          return checkHeld(m.playerId, {*card}, table);
        } else if constexpr (std::is_same_v<T, DeclarePlayer> || std::is_same_v<T, SetPlayerMelds>) {
          if (auto why = checkSeatSender(m.playerID, sender, table); !why.empty()) return why;
          // Only DeclarePlayer has its count read; for SetPlayerMelds this check is left out at
          // compile time.
          if constexpr (std::is_same_v<T, DeclarePlayer>)
            if (auto why = checkDeclarations(m.playersDeclared, table); !why.empty()) return why;
          return checkHeld(m.playerID, cardsOf(m.melds), table);
        } else {
          // A message type added to the variant without a branch of its own stops the build here
          // instead of slipping through unchecked.
          static_assert(std::is_same_v<T, AnnounceResults>);
          // Every peer settles the round itself, from the declarations it applied, and announces to itself;
          // another peer's word counts only from the master, and only for a round settled here too.
          if (sender == 0 || (!fromMaster && sender != table.localActor)) return "only the master sends it";
          if (!table.round || table.round->phase() != round::Phase::Settled)
            return "the round is not settled";
          return {};
        }
      },
      message);
}

}  // namespace rummy::online
