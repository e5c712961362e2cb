/*
 * Turns a card's value into plain data for CardArt::dress. Printed jokers are settled first and
 * return early; other cards get a rank, two suit pictures and then either pips or a court picture.
 * Fields that a path doesn't touch keep the defaults of CardDress.
 */
#include "art/CardDress.h"

#include "art/ArtCatalogue.h"
#include "art/SuitShapes.h"

namespace rummy::art {

CardDress dressFor(const Card& card) {
  CardDress dress;
  // A cut printed joker gets face value 2 for the wild test but is still dressed as a joker.
  if (card.isPrintedJoker() || card.mSymbol == CardSymbols::None) {
    dress.showRank = false;
    dress.showSmallSuit = false;
    dress.showJokerCard = true;
    dress.showJokerIconTop = true;
    dress.topRightPicture = std::string(CardPictures::JOKER_TOP);
    // The rank text and the suit, pips and court names are still empty here, and the matching
    // children are hidden.
    return dress;
  }
  dress.rankColor = isRedSuit(card.mSymbol) ? RANK_RED : RANK_BLACK;
  dress.smallSuitPicture = CardPictures::smallSuit(card.mSymbol);
  dress.topRightPicture = CardPictures::largeSuit(card.mSymbol);
  switch (card.mFaceValue) {
    case 1:
      dress.rankText = "A";
      break;
    case 11:
      dress.rankText = "J";
      break;
    case 12:
      dress.rankText = "Q";
      break;
    case 13:
      dress.rankText = "K";
      break;
    default:
      dress.rankText = std::to_string(card.mFaceValue);
      break;
  }
  // Jack, queen and king (11 to 13) take a court picture. The ace counts as 1, so it goes with 2
  // to 10 and gets pips.
  if (card.mFaceValue >= 11) {
    dress.showFaceCard = true;
    dress.faceCardPicture = CardPictures::court(card.mFaceValue, isRedSuit(card.mSymbol));
  } else {
    dress.showPips = true;
    dress.pipsPicture = CardPictures::pips(card.mSymbol, card.mFaceValue);
  }
  return dress;
}

}  // namespace rummy::art
