#pragma once
// Where a card can be during a round. Each card of the round's deck is in exactly one place at any time.

#include <string_view>

namespace rummy::round {

enum class Zone : int {
  ClosedDeck,  // face down, the top card is the one a seat may take
  OpenPile,    // face up, the top card is the open card
  CutJoker,    // the round's cut joker
  Hand,        // a seat's hand
  ShowCard,    // the card a seat put face down to show
};

struct Place {
  Zone zone = Zone::ClosedDeck;
  int seat = 0;  // the seat id for `Hand` and `ShowCard`, else 0

  bool operator==(const Place&) const = default;
};

constexpr std::string_view toString(Zone zone) {
  switch (zone) {
    case Zone::ClosedDeck:
      return "closedDeck";
    case Zone::OpenPile:
      return "openPile";
    case Zone::CutJoker:
      return "cutJoker";
    case Zone::Hand:
      return "hand";
    case Zone::ShowCard:
      break;
  }
  return "showCard";
}

}  // namespace rummy::round
