#include "fairness/DeckCommitment.h"

#include "fairness/Sha256.h"
#include "rules/CardNotation.h"

namespace rummy::fairness {

std::string deckCommitment(const std::vector<Card>& deck, std::string_view salt) {
  // The salt is a line of its own, so no salt can pass for the start of the deck.
  std::string text = "rummy-deck-1\n";
  text += salt;
  for (const Card& card : deck) {
    text += '\n';
    text += toNotation(card);
  }
  return Sha256::hexOf(text);
}

}  // namespace rummy::fairness
