#pragma once
// The only ways to change a round. Each names the seat that acts (seat ids are 1-based); the round checks
// it against the rules and either applies it whole or refuses it and changes nothing.

#include <optional>
#include <variant>
#include <vector>

#include "rules/Card.h"
#include "rules/Meld.h"

namespace rummy::round {

// Deals 13 cards to every seat in seat order, then turns up the open card and cuts the joker.
struct Deal {};

// Ends the deal: `seat` has the first turn.
struct BeginTurns {
  int seat = 1;
};

struct TakeDeckTop {
  int seat = 0;
};

// `slot` is where the card joins the hand; past the end (or -1) puts it last.
struct TakeOpenCard {
  int seat = 0;
  int slot = -1;
};

// The seat's hand in a new order: the same cards, each once.
struct Reorder {
  int seat = 0;
  std::vector<Card> order;
};

struct Discard {
  int seat = 0;
  Card card;
};

// Groups `cards` (in tap order) for the declaration; a group any of them was in dissolves whole.
struct Group {
  int seat = 0;
  std::vector<Card> cards;
};

// Puts `card` face down and starts the seat's declaration.
struct Show {
  int seat = 0;
  Card card;
};

// Declares the seat's hand. Without melds the seat's groups are declared, with the cards in no group as
// one more meld; given melds must hold exactly the seat's hand.
struct Declare {
  int seat = 0;
  std::optional<std::vector<Meld>> melds = std::nullopt;
};

// The seat's turn ran out: it takes the closed deck's top card (the open card when the deck is gone) unless
// it has drawn, and discards the card it took, or the last card of its hand.
struct TimeOut {
  int seat = 0;
};

// The seat is out of the round (it left, or made a wrong show): it is skipped and loses 80. A wrong show
// names the melds it declared, which must hold exactly the seat's hand; they are kept for the results.
struct DropSeat {
  int seat = 0;
  std::optional<std::vector<Meld>> melds = std::nullopt;
};

// The computer plays the seat from now on.
struct HandToComputer {
  int seat = 0;
};

// The seat gives up its hand in its turn, before it takes a card: it is out of the round and loses the
// drop's points, fewer before its first take of the round than after.
struct Drop {
  int seat = 0;
};

// The seat's user is back and plays it again; a turn the seat holds runs afresh from now.
struct HandToUser {
  int seat = 0;
};

using Command = std::variant<Deal, BeginTurns, TakeDeckTop, TakeOpenCard, Reorder, Discard, Group, Show,
                             Declare, TimeOut, DropSeat, HandToComputer, HandToUser, Drop>;

}  // namespace rummy::round
