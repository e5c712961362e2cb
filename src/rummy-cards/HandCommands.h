#pragma once

#include <ostream>
#include <vector>

#include "rules/Card.h"
#include "rules/CutJoker.h"

namespace rummy::cards_tool {

// The four answers of the tool, as text lines or as one JSON object, written to `out`.

// What `Rummy.getMelds` makes of the cards: the melds in result order, then the leftover.
void printMelds(std::vector<Card> cards, const CutJoker& cut, bool json, std::ostream& out);
// The order of `Rummy.sort`.
void printSort(std::vector<Card> cards, const CutJoker& cut, bool json, std::ostream& out);
// Each group's `MeldState`, then `isShow` of the groups in the given order and the losing points of a
// seat that declares them.
void printJudge(const std::vector<std::vector<Card>>& groups, const CutJoker& cut, bool json,
                std::ostream& out);
// The card a computer seat with this hand discards.
void printDiscard(const std::vector<Card>& cards, const CutJoker& cut, bool json, std::ostream& out);

}  // namespace rummy::cards_tool
