// Card codes of a deck list and the short card notation: whatever is read is a real card, and it reads
// back to itself from the form the program writes.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "rules/Card.h"
#include "rules/CardNotation.h"
#include "rules/Deck.h"

namespace {

// A deck code names its suit by a letter anywhere in it; without one the card keeps the suit `None`, as the
// deck reads it. The short notation always names a suit.
void checkIsACard(const rummy::Card& card, bool suitNamed) {
  using rummy::Card;
  using rummy::CardSymbols;
  FUZZ_CHECK(card.mDeck >= 0);
  if (card.isPrintedJoker()) {
    FUZZ_CHECK(card.mSymbol == CardSymbols::None);
  } else {
    FUZZ_CHECK(card.mFaceValue >= 1 && card.mFaceValue <= 13);
    if (suitNamed) FUZZ_CHECK(card.mSymbol != CardSymbols::None);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzText(data, size);
  if (auto card = rummy::Card::fromCode(text)) {
    checkIsACard(*card, false);
    auto again = rummy::Card::fromCode(card->toCode());
    FUZZ_CHECK(again && *again == *card);
  }
  if (auto card = rummy::parseCardNotation(text, rummy::Deck::DEFAULT_NUM_OF_DECK)) {
    checkIsACard(*card, true);
    FUZZ_CHECK(card->mDeck < rummy::Deck::DEFAULT_NUM_OF_DECK);
    auto again = rummy::parseCardNotation(rummy::toNotation(*card), rummy::Deck::DEFAULT_NUM_OF_DECK);
    FUZZ_CHECK(again && *again == *card);
  }
  return 0;
}
