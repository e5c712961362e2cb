#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/Card.h"
#include "rules/CutJoker.h"

namespace rummy::cards_tool {

// Reading the tool's arguments. Each reader returns nothing and sets `error` to a one-line message when
// the input is bad, so the tool can report it and exit without a half-printed answer.

// "1" ... "13" for a cut card of that face value, "JK" (or "N-5") for a cut printed joker.
std::optional<CutJoker> readCut(const std::string& text, std::string& error);

// Cards in the short notation or as deck codes; refuses unknown cards, a card given twice in one pack
// and an empty list.
std::optional<std::vector<Card>> readCards(const std::vector<std::string>& words, std::string& error);

// Each group is one argument of blank-separated cards; no card may appear twice over all groups.
std::optional<std::vector<std::vector<Card>>> readGroups(const std::vector<std::string>& groups,
                                                         std::string& error);

}  // namespace rummy::cards_tool
