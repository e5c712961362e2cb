#pragma once
// A closed deck that runs dry in a long round is refilled from the discard pile. Every device of a table
// must end up with the same new order without exchanging a message, so the order is drawn from a
// generator seeded only with what all of them already share: the round's deck order and how many refills
// came before. Only exactly specified pieces are used (FNV-1a, std::mt19937 and our own Fisher-Yates
// with rejection sampling), never a library shuffle whose algorithm differs between implementations.

#include <cstdint>
#include <string>
#include <vector>

#include "rules/Card.h"

namespace rummy::round {

class ClosedDeckRefill {
 public:
  // The seed of refill number `refillIndex` (0 for the first) of a round dealt from `roundOrder`.
  static std::uint32_t seedFor(const std::vector<std::string>& roundOrder, int refillIndex);

  // The pile's codes (bottom first, the open card already taken out) in their new closed-deck order.
  static std::vector<std::string> shuffledPile(std::vector<std::string> pileCodes,
                                               const std::vector<std::string>& roundOrder, int refillIndex);

  // The cards of an open pile (bottom first) under its open card, in the order they join the closed deck:
  // the new top card last.
  static std::vector<Card> refill(const std::vector<Card>& openPile,
                                  const std::vector<std::string>& roundOrder, int refillIndex);
};

}  // namespace rummy::round
