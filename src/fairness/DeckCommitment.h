#pragma once
// The commitment a table's dealer sends at the deal: the SHA-256 of a secret salt and the deck order. After
// the settlement it reveals both, and every device checks the reveal against the commitment (and, in
// `DeckAudit`, against what it saw), so a dealer cannot change the deck once dealt.

#include <string>
#include <string_view>
#include <vector>

#include "rules/Card.h"

namespace rummy::fairness {

// 64 hex digits over "rummy-deck-1", the salt and the cards in the short notation, each on its own line.
std::string deckCommitment(const std::vector<Card>& deck, std::string_view salt);

}  // namespace rummy::fairness
