#pragma once
// Dresses card objects. A card object is CARD_WIDTH x CARD_HEIGHT units with these children:
//
//   "cardFace"                 the white card (an Image), parent of:
//     "letter_top_left"        Text: the rank ("2" .. "10", "J", "Q", "K", "A"), black or red
//     "letter_bottom_left"     Image: the small suit under the rank
//     "letter_top_right"       Image: the large suit (the printed joker: a star)
//     "char_normal"            Image: the pips of a number card or the ace's single pip
//     "face_card"              Image: the court picture of J, Q, K (red art or black art)
//     "joker_card"             Image: the printed joker
//     "jokerIcon"              Image: the wild-card badge (hidden; the table shows it on wild cards)
//     "jokerIconTop"           Image: the printed joker's corner
//     "colorTint"              Image: the selection tint (hidden)
//   "cardBack"                 Image: the back named by the scene's `mCardTheme` (hidden)
//
// The face is shown and the back hidden, as `Deck.getCard` hands a card out; the table turns it down.

#include <string_view>

#include "art/ArtCatalogue.h"
#include "platform/core/Object.h"
#include "rules/Card.h"

namespace rummy::art {

class CardArt {
 public:
  // The card back used when a scene names none.
  static constexpr std::string_view DEFAULT_CARD_THEME = CardPictures::BACK_BLUE;

  // Creates the face and back children under `card` (sized to the card) and dresses them for `value`.
  static void buildFace(platform::Object& card, const Card& value,
                        std::string_view cardTheme = DEFAULT_CARD_THEME);
  // Dresses the existing children of a card built by `buildFace` for another value: pictures, rank text
  // and colour, and which children are shown. The wild-card badge, tint and back are left as they are.
  static void dress(platform::Object& card, const Card& value);
};

}  // namespace rummy::art
