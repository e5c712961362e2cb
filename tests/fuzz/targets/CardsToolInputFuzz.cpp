// rummy-cards' arguments: each line is one argument. The first is read as a cut joker, the rest as cards
// and as groups: refused with a message, or cards that exist with none given twice.

#include <algorithm>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "HandInput.h"

namespace {

void checkNoneTwice(const std::vector<rummy::Card>& cards) {
  for (std::size_t i = 0; i < cards.size(); ++i) {
    FUZZ_CHECK(cards[i].mDeck >= 0);
    FUZZ_CHECK(std::count(cards.begin(), cards.end(), cards[i]) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rummy::cards_tool;
  std::vector<std::string> words = fuzzLines(fuzzText(data, size));
  std::string error;
  if (auto cut = readCut(words.front(), error)) {
    FUZZ_CHECK(cut->hasCut());
  } else {
    FUZZ_CHECK(!error.empty());
  }
  words.erase(words.begin());

  error.clear();
  if (auto cards = readCards(words, error)) {
    FUZZ_CHECK(!cards->empty() && cards->size() == words.size());
    checkNoneTwice(*cards);
  } else {
    FUZZ_CHECK(!error.empty());
  }

  error.clear();
  if (auto groups = readGroups(words, error)) {
    std::vector<rummy::Card> all;
    for (const auto& group : *groups) all.insert(all.end(), group.begin(), group.end());
    checkNoneTwice(all);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
