#pragma once
// Paints the pictures a card is dressed with. A card is CARD_WIDTH x CARD_HEIGHT interface units; every
// picture is painted at PIXELS_PER_UNIT pixels per unit so cards stay sharp on large windows.

#include "art/PixelCanvas.h"
#include "art/SuitShapes.h"

namespace rummy::art {

constexpr float CARD_WIDTH = 150.0f;
constexpr float CARD_HEIGHT = 200.0f;
constexpr float PIXELS_PER_UNIT = 2.0f;

// Placement of each face child on the card, in units from the card's top-left corner (centre and size).
struct CardSlot {
  float cx, cy, w, h;
};
constexpr CardSlot RANK_SLOT{22, 30, 40, 46};         // "letter_top_left"
constexpr CardSlot SMALL_SUIT_SLOT{22, 66, 28, 28};   // "letter_bottom_left"
constexpr CardSlot TOP_SUIT_SLOT{126, 26, 34, 34};    // "letter_top_right"
constexpr CardSlot CENTRE_SLOT{89, 120, 100, 150};    // "char_normal", "face_card", "joker_card"
constexpr CardSlot JOKER_ICON_SLOT{22, 174, 34, 34};  // "jokerIcon": marks a wild card
constexpr CardSlot JOKER_TOP_SLOT{22, 30, 38, 38};    // "jokerIconTop": the printed joker's corner

enum class Court { Jack, Queen, King };

class CardFacePainter {
 public:
  // Pixels of a length in card units.
  static int pixels(float units);
  // The white card itself with its border.
  static PixelCanvas paintBlank();
  // A suit symbol filling a square of `units` (the small and large suit images).
  static PixelCanvas paintSuit(CardSymbols suit, float units);
  // Pips of a number card (2..10) laid out as on a real card, or the single large pip of an ace (1).
  static PixelCanvas paintPips(CardSymbols suit, int faceValue);
  // A double-headed court picture; red art for hearts and diamonds, black art for clubs and spades.
  static PixelCanvas paintCourt(Court court, bool redArt);
  static PixelCanvas paintJoker();
  static PixelCanvas paintJokerTop();
  static PixelCanvas paintJokerCorner();
  static PixelCanvas paintWildIcon();
  static PixelCanvas paintSelectionTint();
  static PixelCanvas paintBack(Rgba base);
};

}  // namespace rummy::art
