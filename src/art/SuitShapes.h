#pragma once
// The four suit symbols as shapes, shared by the card corners, the pips, the card back and the buttons.

#include "art/PixelCanvas.h"
#include "art/Shape.h"
#include "rules/CardSymbols.h"

namespace rummy::art {

constexpr Rgba SUIT_RED{254, 50, 51, 255};
constexpr Rgba SUIT_BLACK{24, 24, 30, 255};

bool isRedSuit(CardSymbols suit);
Rgba suitColor(CardSymbols suit);
// The suit centred at (cx, cy), `size` pixels tall; upside down for the lower pips of a card. `None` (a
// printed joker has no suit) is an empty shape.
Shape suitShape(CardSymbols suit, float cx, float cy, float size, bool upsideDown = false);

}  // namespace rummy::art
