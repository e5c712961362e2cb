#pragma once

#include "Card.h"
#include "CutJoker.h"
#include "Meld.h"

namespace rummy {

// The only sort keys the rules use. Each returns negative when the left one goes first.

// Rank descending: A(14), K ... 2, printed jokers last.
struct RankSorter {
  int operator()(const Card& a, const Card& b) const { return b.mRank - a.mRank; }
};

// Face value ascending (despite the name, not point value): printed jokers first, then A(1), 2 ... K.
struct ValueSorter {
  int operator()(const Card& a, const Card& b) const { return a.mFaceValue - b.mFaceValue; }
};

// Suit descending: None, Spade, Heart, Club, Diamond.
struct SymbolSort {
  int operator()(const Card& a, const Card& b) const {
    return static_cast<int>(b.mSymbol) - static_cast<int>(a.mSymbol);
  }
};

// Melds with the most card points first; the cut joker decides which cards count 0.
struct MeldSumComparer {
  CutJoker mCutJoker;
  int operator()(const Meld& a, const Meld& b) const {
    return b.getCardSum(mCutJoker) - a.getCardSum(mCutJoker);
  }
};

}  // namespace rummy
