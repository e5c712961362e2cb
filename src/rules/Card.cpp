/*
 * Converts between the deck list's text codes and `Card` values. `fromCode` picks out suit, face
 * and pack, then builds the card through `make` or `printedJoker`; `toCode` writes the same form
 * back. `make` is where a natural card's rank, point value and face kind are derived from its face
 * value, so those fields stay in step with each other.
 */
#include "Card.h"

#include <charconv>
#include <vector>

namespace rummy {

namespace {

// Decimal integer with an optional sign, nothing else; blanks must already be gone.
std::optional<int> parseInt(std::string_view text) {
  // `std::from_chars` accepts a minus sign but no plus, so a leading plus is dropped first. A lone
  // "+" becomes empty and gives nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Needed for the pack field: in "10,h, 1" it is " 1", and `parseInt` does not skip blanks.
std::string withoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != ' ' && c != '\t') result.push_back(c);
  }
  return result;
}

// Gives at least one field, even for empty text, which `fromCode` relies on when it reads the
// first. The fields are views into `text` and must not outlive it.
std::vector<std::string_view> splitOnComma(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// The ace is handled apart because its face value is 1 while its enum value is 14; 2 to 13 match
// the enum directly.
FaceCards faceCardOf(int faceValue) {
  if (faceValue == 1) return FaceCards::Ace;
  if (faceValue >= 2 && faceValue <= 13) return static_cast<FaceCards>(faceValue);
  return FaceCards::None;
}

}  // namespace

std::optional<Card> Card::make(CardSymbols symbol, int faceValue, int deck) {
  if (deck < 0) return std::nullopt;
  if (faceValue == JOKER_VALUE) {
    if (symbol != CardSymbols::None) return std::nullopt;
    return printedJoker(deck);
  }
  if (faceValue < 1 || faceValue > 13) return std::nullopt;
  if (symbol != CardSymbols::Diamond && symbol != CardSymbols::Club && symbol != CardSymbols::Heart &&
      symbol != CardSymbols::Spade) {
    return std::nullopt;
  }
  Card card;
  card.mSymbol = symbol;
  card.mFaceCard = faceCardOf(faceValue);
  card.mDeck = deck;
  card.mFaceValue = faceValue;
  // The ace ranks above the king (14 against 13) although its face value is 1.
  card.mRank = faceValue == 1 ? 14 : faceValue;
  // Aces and pictures are worth 10 points, other cards their face value: a king gives 10, a 7
  // gives 7.
  card.mValue = faceValue == 1 || faceValue > 10 ? 10 : faceValue;
  return card;
}

// The default field values already describe a joker, so only the pack has to be set.
Card Card::printedJoker(int deck) {
  Card card;
  card.mDeck = deck;
  return card;
}

std::optional<Card> Card::fromCode(std::string_view code) {
  // A later match overrides an earlier one, in this order.
  CardSymbols symbol = CardSymbols::None;
  // The whole code is searched, not just the second field. The picture tokens j, q, k and a share
  // no letter with the suits, so "k,s, 0" finds only the spade.
  if (code.find('s') != std::string_view::npos) symbol = CardSymbols::Spade;
  if (code.find('d') != std::string_view::npos) symbol = CardSymbols::Diamond;
  if (code.find('h') != std::string_view::npos) symbol = CardSymbols::Heart;
  if (code.find('c') != std::string_view::npos) symbol = CardSymbols::Club;

  std::vector<std::string_view> fields = splitOnComma(code);
  int deck = 0;
  if (fields.size() >= 3) deck = parseInt(withoutBlanks(fields[2])).value_or(0);
  if (deck < 0) deck = 0;

  std::string_view face = fields[0];
  int faceValue = 0;
  if (face == "j") {
    faceValue = 11;
  } else if (face == "q") {
    faceValue = 12;
  } else if (face == "k") {
    faceValue = 13;
  } else if (face == "a") {
    // The ace is 1 here; `make` turns that into rank 14.
    faceValue = 1;
  } else if (face == "0") {
    // A "0" face is a joker whatever the suit field says.
    return printedJoker(deck);
  } else {
    std::optional<int> number = parseInt(face);
    // Aces and pictures are read only from their letters, so "1" and "11" are refused.
    if (!number || *number < 2 || *number > 10) return std::nullopt;
    faceValue = *number;
  }
  if (symbol == CardSymbols::None) {
    // A natural card without a suit token: keep the reading's `None` suit, as the deck would.
    Card card = *make(CardSymbols::Heart, faceValue, deck);
    // `make` refuses a natural card with suit `None`, so a heart is built first and its suit
    // replaced. The dereference holds because the face value is 1 to 13 and the pack is not
    // negative by now.
    card.mSymbol = CardSymbols::None;
    return card;
  }
  return make(symbol, faceValue, deck);
}

std::string Card::toCode() const {
  // Jokers have no blank before the pack ("0,0,1") while natural cards do ("10,h, 1"), just as
  // `Deck::createDeck` writes them.
  if (isPrintedJoker()) return "0,0," + std::to_string(mDeck);
  std::string face;
  switch (mFaceValue) {
    case 1:
      face = "a";
      break;
    case 11:
      face = "j";
      break;
    case 12:
      face = "q";
      break;
    case 13:
      face = "k";
      break;
    default:
      face = std::to_string(mFaceValue);
  }
  std::string suit;
  switch (mSymbol) {
    case CardSymbols::Club:
      suit = "c";
      break;
    case CardSymbols::Spade:
      suit = "s";
      break;
    case CardSymbols::Heart:
      suit = "h";
      break;
    case CardSymbols::Diamond:
      suit = "d";
      break;
    case CardSymbols::None:
      break;
  }
  return face + "," + suit + ", " + std::to_string(mDeck);
}

bool Card::compare(const Card& other) const {
  return mFaceValue == other.mFaceValue && mSymbol == other.mSymbol && mValue == other.mValue;
}

std::string Card::toString() const {
  return std::string(1, symbolLetter(mSymbol)) + std::to_string(mFaceValue) + ", " + std::to_string(mDeck);
}

}  // namespace rummy
