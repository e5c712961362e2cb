#pragma once

namespace rummy {

// The suits, with the values peers exchange on the wire. Lives in the rules so that `Constants` can
// re-export it without the rules depending on the table.
enum class CardSymbols : int { Diamond = 0, Club = 1, Heart = 2, Spade = 3, None = 4 };

// First letter of the suit's name, as cards and melds print themselves.
constexpr char symbolLetter(CardSymbols symbol) {
  switch (symbol) {
    case CardSymbols::Diamond:
      return 'D';
    case CardSymbols::Club:
      return 'C';
    case CardSymbols::Heart:
      return 'H';
    case CardSymbols::Spade:
      return 'S';
    case CardSymbols::None:
      break;
  }
  return 'N';
}

}  // namespace rummy
