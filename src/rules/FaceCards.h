#pragma once

namespace rummy {

// Face kinds; the value of each is its rank (ace high), `None` marks a printed joker.
enum class FaceCards : int {
  Two = 2,
  Three = 3,
  Four = 4,
  Five = 5,
  Six = 6,
  Seven = 7,
  Eight = 8,
  Nine = 9,
  Ten = 10,
  Jack = 11,
  Queen = 12,
  King = 13,
  Ace = 14,
  None = 15
};

}  // namespace rummy
