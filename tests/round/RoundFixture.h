#pragma once
// Rounds with hands chosen by the test, and a text of a round's whole state to compare before and after a
// command.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "round/Round.h"
#include "rules/CardNotation.h"
#include "rules/HandNotation.h"

namespace rummy::round {

// A deal order that gives seat i the cards of hands[i] (13 each), then the open card and the cut joker,
// then `next` as the closed deck's first cards, then every other card of two packs.
inline std::vector<Card> deckFor(const std::vector<std::string>& hands, const std::string& open,
                                 const std::string& cut, const std::string& next = "") {
  std::vector<std::vector<Card>> seats;
  for (const std::string& hand : hands) seats.push_back(cardsOf(hand));
  std::vector<Card> deck;
  for (std::size_t k = 0; k < seats.size() * 13; ++k)
    deck.push_back(seats[k % seats.size()].at(k / seats.size()));
  deck.push_back(oneCard(open));
  deck.push_back(oneCard(cut));
  for (const Card& card : cardsOf(next)) deck.push_back(card);
  Deck full;
  full.createDeck();
  for (const std::string& code : full.mDeck) {
    const Card card = *Card::fromCode(code);
    if (std::find(deck.begin(), deck.end(), card) == deck.end()) deck.push_back(card);
  }
  return deck;
}

// Everything a command could change, as text.
inline std::string describe(const Round& round) {
  const CardPlaces& places = round.places();
  std::string text = std::string(toString(round.phase())) + " turn " + std::to_string(round.turnSeat());
  text += " deadline " + (round.turnDeadline() ? std::to_string(*round.turnDeadline()) : std::string("none"));
  text += " showing " + std::to_string(round.showingSeat()) + " winner " + std::to_string(round.winner());
  text +=
      " declarations " + std::to_string(round.declarations()) + " refills " + std::to_string(round.refills());
  text += "\ndeck " + notationOf(places.closedDeck()) + "\npile " + notationOf(places.openPile());
  text += "\ncut " + (places.cutJoker() ? toNotation(*places.cutJoker()) : std::string("none"));
  for (int id = 1; id <= round.seatCount(); ++id) {
    const SeatState& seat = round.seat(id);
    text += "\nseat " + std::to_string(id) + (seat.isComputer ? " computer" : " user") +
            (seat.drawnThisTurn ? " drawn" : "") + (seat.dropped ? " dropped" : "") +
            (seat.declared ? " declared" : "") + " points " + std::to_string(seat.roundPoints) + ": " +
            notationOf(round.hand(id));
    if (std::optional<Card> show = places.showCard(id)) text += " show " + toNotation(*show);
    for (const std::vector<Card>& group : seat.groups) text += " group[" + notationOf(group) + "]";
    text += " melds" + notationOf(seat.melds);
  }
  return text;
}

}  // namespace rummy::round
