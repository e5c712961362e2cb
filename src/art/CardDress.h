#pragma once
// How a card's face children look for one card: which are shown, which picture each carries and the rank
// text. Kept apart from the scene objects so the dressing rules read (and are checked) as plain data.

#include <string>

#include "art/PixelCanvas.h"
#include "rules/Card.h"

namespace rummy::art {

// Colour of the rank letters of diamonds and hearts.
constexpr Rgba RANK_RED{254, 50, 51, 255};
constexpr Rgba RANK_BLACK{0, 0, 0, 255};

struct CardDress {
  std::string rankText;  // "letter_top_left": "2" .. "10", "J", "Q", "K", "A"
  Rgba rankColor = RANK_BLACK;
  bool showRank = true;       // "letter_top_left"
  bool showSmallSuit = true;  // "letter_bottom_left"
  std::string smallSuitPicture;
  std::string topRightPicture;  // "letter_top_right": the large suit, or the joker's corner
  bool showPips = false;        // "char_normal"
  std::string pipsPicture;
  bool showFaceCard = false;  // "face_card"
  std::string faceCardPicture;
  bool showJokerCard = false;     // "joker_card"
  bool showJokerIconTop = false;  // "jokerIconTop"
};

CardDress dressFor(const Card& card);

}  // namespace rummy::art
