#pragma once
// A two-seat round dealt from a short deck, so that the closed deck runs dry every few turns and is
// refilled from the pile: each seat takes the closed deck's top card and discards it.

#include <functional>
#include <vector>

#include "RoundPlay.h"
#include "round/Round.h"

namespace rummy::round {

constexpr std::size_t SHORT_DECK = 32;  // 26 dealt, the open card, the cut joker, four to draw

inline std::vector<Card> shortDeck(std::uint64_t seed) {
  std::vector<Card> deck = RoundPlay::shuffledDeck(seed);
  deck.resize(SHORT_DECK);
  return deck;
}

inline void playShortDeck(const std::vector<Card>& deck, int turns,
                          const std::function<void(const Outcome&)>& onOutcome) {
  Round round(RoundSetup{2, 1, deck});
  onOutcome(round.apply(Deal{}, 0));
  onOutcome(round.apply(BeginTurns{1}, 0));
  for (int turn = 0; turn < turns; ++turn) {
    const int seat = round.turnSeat();
    const Outcome take = round.apply(TakeDeckTop{seat}, turn);
    onOutcome(take);
    const Card taken = std::get<CardMoved>(take.events.front()).card;
    onOutcome(round.apply(Discard{seat, taken}, turn));
  }
}

}  // namespace rummy::round
