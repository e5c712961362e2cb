#pragma once
// Whether a decoded message may be acted on, given who sent it (the server stamps every call with its
// sender's room number) and the table as this peer knows it. The master's messages count only from the
// current master; a seat's draws, discards, declaration and profile only from that seat's own user, or
// from the master for a computer seat; a card named must be in that seat's hand; a deck order must be a
// permutation. A turn message must agree with this peer's round (the turn it names is the round's, or the
// turn it passes has passed), an acknowledgement comes from a user of the table, the results count only
// from the master (or this peer itself) once the round is settled, and every count stays within the table.
// A refused message is ignored and logged by the caller and changes nothing. Which user owes which
// acknowledgement, and whether it came already, is the master's to count (MoveAcknowledgements).

#include <string>
#include <vector>

#include "online/PeerMessages.h"

namespace rummy::round {
class Round;
}

namespace rummy::online {

// One seat of the table: its number, and the room number of the user who plays it (0 for a computer
// seat, which the master plays).
struct SeatOwner {
  int seat = 0;
  int actorNumber = 0;
  bool isComputer() const { return actorNumber == 0; }
};

struct TableAuthority {
  int masterActor = 0;
  int localActor = 0;                   // this peer's own room number
  std::vector<SeatOwner> seats;         // empty before the table is seated
  const round::Round* round = nullptr;  // the round under way, if any: cards are checked against it
  int deckSize = 0;                     // the number of cards a deck order reorders

  const SeatOwner* seat(int id) const;
};

// Empty when `sender` may send `message` now; otherwise why not, for the log.
std::string refusePeerMessage(const PeerMessage& message, int sender, const TableAuthority& table);

}  // namespace rummy::online
