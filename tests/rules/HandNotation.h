#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules/CardNotation.h"
#include "rules/CutJoker.h"
#include "rules/Deck.h"
#include "rules/Meld.h"

namespace rummy {

// A four as the cut joker: in hands that never hold a four only printed jokers are wild.
inline const CutJoker CUT_FOUR = CutJoker::fromFaceValue(4);

// "H5 H6 S9:1 N-5" as cards; a bad token fails the test that wrote it.
inline std::vector<Card> cardsOf(const std::string& text) {
  std::vector<Card> cards;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    std::optional<Card> card = parseCardNotation(word, Deck::DEFAULT_NUM_OF_DECK);
    if (!card) {
      // ADD_FAILURE records the failure without returning, which a function with a return value
      // needs; the remaining words are still parsed.
      ADD_FAILURE() << "bad card in test: " << word;
      continue;
    }
    cards.push_back(*card);
  }
  return cards;
}

inline Card oneCard(const std::string& text) {
  std::vector<Card> cards = cardsOf(text);
  // Text without a readable card gives a default Card, so front() is not called on an empty
  // vector.
  return cards.empty() ? Card() : cards.front();
}

inline Meld meldOf(const std::string& text) {
  return Meld(cardsOf(text));
}

inline std::string notationOf(const std::vector<Card>& cards) {
  std::string text;
  for (const Card& card : cards) text += (text.empty() ? "" : " ") + toNotation(card);
  return text;
}

inline std::string notationOf(const std::vector<Meld>& melds) {
  std::string text;
  for (const Meld& meld : melds) text += "[" + notationOf(meld.getAllCards()) + "]";
  return text;
}

}  // namespace rummy
