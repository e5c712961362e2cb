#pragma once
// Pictures of the table and its interface: the felt, seat panels, the round picture frame, the turn ring
// and glow, buttons, dialog panels, the hint bubble and coins.

#include "art/PixelCanvas.h"

namespace rummy::art {

enum class ButtonStyle { Green, Orange, Blue, Red, Grey };

class TablePainter {
 public:
  // The felt table, drawn at a fraction of the screen size; it is smooth enough to be scaled up.
  static PixelCanvas paintFelt(int width, int height);
  // The title screen's backdrop: a deep gradient with faint suits.
  static PixelCanvas paintTitleBackdrop(int width, int height);
  // A dark translucent plate with a gold edge for a seat's name and chips.
  static PixelCanvas paintSeatPanel(int width, int height);
  // A gold ring that frames a round profile picture of `diameter` pixels.
  static PixelCanvas paintPictureFrame(int diameter);
  // The turn timer ring: a full ring that an image fill amount empties.
  static PixelCanvas paintTimerRing(int diameter);
  // A soft light around the seat whose turn it is.
  static PixelCanvas paintGlow(int diameter);
  static PixelCanvas paintButton(int width, int height, ButtonStyle style);
  // The share of a dialog panel's height that its header band takes, at the top.
  static constexpr float DIALOG_HEADER_SHARE = 0.2f;
  static PixelCanvas paintDialogPanel(int width, int height);
  static PixelCanvas paintHintBubble(int width, int height);
  static PixelCanvas paintCoin(int diameter);
  // The outline left where a card can be dropped or shown.
  static PixelCanvas paintCardSlot(int width, int height);
  // A spinner for the progress dialog.
  static PixelCanvas paintSpinner(int diameter);
  // The speaker of the sound switch, with or without sound waves.
  static PixelCanvas paintSpeaker(int size, bool soundOn);
  // A rounded marker bar under a group of cards in the hand.
  static PixelCanvas paintGroupMarker(int width, int height);
};

}  // namespace rummy::art
