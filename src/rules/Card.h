#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CardSymbols.h"
#include "CutJoker.h"
#include "FaceCards.h"

namespace rummy {

// The rules side of a card: a small value. Its identity is its code (suit, face value, pack), so the
// analyser moves copies around and the table finds its card object again by that identity. The table's
// card component (face, back, tint, flags) holds one of these and adds nothing the rules read.
class Card {
 public:
  static constexpr int JOKER_VALUE = -5;

  CardSymbols mSymbol = CardSymbols::None;
  FaceCards mFaceCard = FaceCards::None;
  int mDeck = 0;
  int mValue = JOKER_VALUE;
  int mFaceValue = JOKER_VALUE;
  int mRank = JOKER_VALUE;

  // A printed joker of pack 0.
  Card() = default;

  // A natural card from its face value (ace 1 ... king 13) or a printed joker (face value -5, suit
  // `None`); nothing for any other combination or a negative pack.
  static std::optional<Card> make(CardSymbols symbol, int faceValue, int deck);
  static Card printedJoker(int deck);

  // Reads a deck-list code ("10,h, 1", "a,d, 0", "0,0,1"). The suit comes from a substring test and an
  // unreadable pack reads as 0; a face field that is neither a picture token, "0" nor a number 2 ... 10
  // gives nothing.
  static std::optional<Card> fromCode(std::string_view code);
  // The code the deck list holds for this card.
  std::string toCode() const;

  // Same face value, suit and point value; the pack is ignored.
  bool compare(const Card& other) const;
  // "H12, 0": suit letter, face value, pack. Diagnostics only; never parsed.
  std::string toString() const;
  bool isJoker(const CutJoker& cutJoker) const { return cutJoker.isJoker(*this); }
  bool isPrintedJoker() const { return mFaceValue == JOKER_VALUE; }

  // Identity: the same physical card.
  bool operator==(const Card& other) const {
    return mSymbol == other.mSymbol && mFaceValue == other.mFaceValue && mDeck == other.mDeck;
  }
};

}  // namespace rummy
