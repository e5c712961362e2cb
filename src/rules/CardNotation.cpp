/*
 * Reads card text in two forms and writes the short one. Text with a comma goes through
 * `Card::fromCode`, the rest is split into suit letter, number and optional pack. Both paths end
 * at one pack range check, so a returned card belongs to one of the `numOfDeck` packs.
 */
#include "CardNotation.h"

#include <cctype>
#include <charconv>

namespace rummy {

namespace {

// The whole text must be a number; a trailing character, a blank or an empty text gives nothing.
std::optional<int> parseNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string withoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != ' ') result.push_back(c);
  }
  return result;
}

std::optional<CardSymbols> symbolOf(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'D':
      return CardSymbols::Diamond;
    case 'C':
      return CardSymbols::Club;
    case 'H':
      return CardSymbols::Heart;
    case 'S':
      return CardSymbols::Spade;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Card> parseCardNotation(std::string_view text, int numOfDeck) {
  std::optional<Card> card;
  if (text.find(',') != std::string_view::npos) {
    // `fromCode` is lenient, so the card is written back and compared. "10,h, x" reads as pack 0,
    // is written "10,h, 0", and is refused because the two differ.
    card = Card::fromCode(text);
    // A deck code without a suit letter ("10,,0") reads as a suitless card: no card a player can hold.
    if (!card || (!card->isPrintedJoker() && card->mSymbol == CardSymbols::None) ||
        withoutBlanks(card->toCode()) != withoutBlanks(text))
      return std::nullopt;
  } else {
    int deck = 0;
    if (size_t colon = text.find(':'); colon != std::string_view::npos) {
      std::optional<int> pack = parseNumber(text.substr(colon + 1));
      if (!pack) return std::nullopt;
      deck = *pack;
      text = text.substr(0, colon);
    }
    // Jokers are matched before the suit lookup, since `symbolOf` knows no letter N.
    if (text == "N-5" || text == "n-5" || text == "JK" || text == "jk") {
      card = Card::printedJoker(deck);
    } else if (text.size() >= 2) {
      std::optional<CardSymbols> symbol = symbolOf(text.front());
      std::optional<int> faceValue = parseNumber(text.substr(1));
      if (!symbol || !faceValue) return std::nullopt;
      card = Card::make(*symbol, *faceValue, deck);
    }
  }
  // Text shorter than two characters reaches this point with no card and is refused here. With two
  // packs, "H12:1" passes and "H12:2" does not.
  if (!card || card->mDeck < 0 || card->mDeck >= numOfDeck) return std::nullopt;
  return card;
}

std::string toNotation(const Card& card) {
  std::string text(1, symbolLetter(card.mSymbol));
  text += std::to_string(card.mFaceValue);
  // Pack 0 is left out because the reader assumes it when there is no colon.
  if (card.mDeck != 0) text += ":" + std::to_string(card.mDeck);
  return text;
}

}  // namespace rummy
