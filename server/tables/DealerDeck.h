#pragma once
// The deck a server table deals from and the salt of its commitment, both from the kernel's random source:
// no seed anybody can know or guess decides who gets which card.

#include <string>
#include <vector>

#include "rules/Card.h"

namespace rummy::tables {

struct DealerDeck {
  std::vector<Card> deck;  // the dealing order
  std::string salt;        // 64 hex digits

  // Both packs in a uniformly random order, and a fresh salt.
  static DealerDeck shuffled();
};

}  // namespace rummy::tables
