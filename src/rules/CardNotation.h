#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Card.h"

namespace rummy {

// The short notation support tools read and write: `Card.toString` without the pack, i.e. the suit
// letter and the face value ("H12", "D1"), a printed joker "N-5" (or "JK"), each optionally ":P" for
// pack P. A deck code ("10,h, 1") is read too, but only in the exact form the deck writes it (blanks
// aside), so a typo is an error rather than a silently different card.
std::optional<Card> parseCardNotation(std::string_view text, int numOfDeck);

// "H12" for pack 0, "H12:1" for pack 1: the form `parseCardNotation` reads back.
std::string toNotation(const Card& card);

}  // namespace rummy
