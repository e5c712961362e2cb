#pragma once
// The four suit symbols as shapes, shared by the card corners, the pips, the card back and the buttons.

#include "art/PixelCanvas.h"
#include "art/Shape.h"

namespace art {

// Numbered as the game's suits are (diamond 0, club 1, heart 2, spade 3).
enum class Suit { Diamond = 0, Club = 1, Heart = 2, Spade = 3 };

constexpr Rgba SUIT_RED{254, 50, 51, 255};
constexpr Rgba SUIT_BLACK{24, 24, 30, 255};

bool isRedSuit(Suit suit);
Rgba suitColor(Suit suit);
// The suit centred at (cx, cy), `size` pixels tall; upside down for the lower pips of a card.
Shape suitShape(Suit suit, float cx, float cy, float size, bool upsideDown = false);

}  // namespace art
