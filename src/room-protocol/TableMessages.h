#pragma once
// The messages of a table the server runs, as plain structs: what a device sends for its own seat (the seat
// is the connection's, never named here) and what the server sends each device of its seat's view. They
// ride in the room protocol's TABLE frames; docs/online.md describes them.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "round/RoundView.h"
#include "round/SeatSight.h"
#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::roomprotocol {

inline constexpr std::uint8_t TABLE_PROTOCOL_VERSION = 1;

// ---- device to server: the moves of the connection's seat --------------------------------------------

struct TableTakeDeckTop {};
// `slot` is where the card joins the hand; 255 puts it last.
struct TableTakeOpenCard {
  std::uint8_t slot = 255;
};
struct TableDiscard {
  Card card;
};
struct TableShow {
  Card card;
};
struct TableDeclare {
  std::vector<Meld> melds;
};
struct TableLeave {};
// Gives up the hand in the seat's turn before its take (`round::Drop`).
struct TableDrop {};

using TableRequest = std::variant<TableTakeDeckTop, TableTakeOpenCard, TableDiscard, TableShow, TableDeclare,
                                  TableLeave, TableDrop>;

// ---- server to device: the seat's view ----------------------------------------------------------------

// A round begins: the seat count, this device's seat, how long a user's turn runs, the commitment to the
// deck it is dealt from (fairness/DeckCommitment.h), and the seats users play (the others are computer
// seats).
struct TableDealt {
  std::uint8_t seats = 0;
  std::uint8_t seat = 0;
  std::uint32_t turnMillis = 0;
  std::string commitment;
  std::vector<std::uint8_t> userSeats;
};

// What the round did, as this seat may see it. A `TurnChanged` deadline counts seconds from this message.
struct TableEvents {
  std::vector<round::SeenEvent> events;
};

// After the settlement: the deck the round was dealt from and the salt of the commitment.
struct TableRevealed {
  std::vector<Card> deck;
  std::string salt;
};

// A user back at its table: the round as its seat knows it now, and what was played for it while it was
// away (its own seat's moves, the latest last).
struct TableSnapshot {
  round::RoundViewState view;
  std::vector<round::SeenEvent> playedForYou;
};

// The seat's last move was refused; `refusal` is a `round::Refusal`.
struct TableRefused {
  std::uint8_t refusal = 0;
  std::string reason;
};

using TableUpdate = std::variant<TableDealt, TableEvents, TableRevealed, TableRefused, TableSnapshot>;

}  // namespace rummy::roomprotocol
