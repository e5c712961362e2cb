/*
 * Decides which cards are wild by face value alone, ignoring suit and pack.
 */
#include "CutJoker.h"

#include "Card.h"

namespace rummy {

CutJoker CutJoker::fromCard(const Card& cutCard) {
  return fromFaceValue(cutCard.mFaceValue);
}

CutJoker CutJoker::fromFaceValue(int faceValue) {
  CutJoker joker;
  // A cut printed joker has face value -5 and becomes 2; a cut 9 stays 9.
  joker.mFaceValue = faceValue < 0 ? 2 : faceValue;
  return joker;
}

bool CutJoker::isJoker(const Card& card) const {
  return card.mFaceValue == mFaceValue || card.mFaceValue == Card::JOKER_VALUE;
}

}  // namespace rummy
