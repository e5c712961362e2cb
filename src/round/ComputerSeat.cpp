/*
 * Turns a seat's hand, the open card and the cut joker into the next command, keeping no state and
 * leaving the round unchanged.
 */
#include "round/ComputerSeat.h"

#include "rules/PlayerRules.h"

namespace rummy::round {

Command ComputerSeat::chooseTake(const Round& round, int seat) {
  const std::optional<Card> open = round.openCard();
  const bool useful = open && PlayerRules::isDiscardCardUseful(round.hand(seat), *open, round.cutJoker());
  // With the closed deck empty, even a useless open card is taken; with neither card there,
  // TakeDeckTop is still returned.
  if (open && (useful || !round.deckTop())) return TakeOpenCard{seat, -1};
  return TakeDeckTop{seat};
}

Command ComputerSeat::chooseFinish(const Round& round, int seat) {
  const std::vector<Card>& hand = round.hand(seat);
  if (PlayerRules::isShowCorrect(hand, round.cutJoker())) return declaration(round, seat);
  const std::optional<Card> card = PlayerRules::getDiscardCard(hand, round.cutJoker());
  // A default Card stands in when the rules offer no discard.
  return Discard{seat, card ? *card : Card()};
}

Declare ComputerSeat::declaration(const Round& round, int seat) {
  return Declare{seat, PlayerRules::getDeclarationMelds(round.hand(seat), round.cutJoker())};
}

}  // namespace rummy::round
