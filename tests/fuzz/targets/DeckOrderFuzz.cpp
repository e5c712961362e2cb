// A deck order as another peer sends it (an index list): refused with the deck untouched, or applied as a
// permutation that loses and doubles no card.

#include <algorithm>
#include <cstring>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "rules/Deck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<int> indices(size / sizeof(std::int16_t));
  for (std::size_t i = 0; i < indices.size(); ++i) {
    std::int16_t value;
    std::memcpy(&value, data + i * sizeof value, sizeof value);
    indices[i] = value;
  }
  rummy::Deck deck;
  deck.createDeck();
  const std::vector<std::string> before = deck.mDeck;
  if (!deck.updateDeck(indices)) {
    FUZZ_CHECK(deck.mDeck == before);
    return 0;
  }
  FUZZ_CHECK(deck.mDeck.size() == before.size());
  for (std::size_t i = 0; i < indices.size(); ++i) FUZZ_CHECK(deck.mDeck[i] == before[indices[i]]);
  std::vector<std::string> sortedBefore = before, sortedAfter = deck.mDeck;
  std::sort(sortedBefore.begin(), sortedBefore.end());
  std::sort(sortedAfter.begin(), sortedAfter.end());
  FUZZ_CHECK(sortedBefore == sortedAfter);
  return 0;
}
