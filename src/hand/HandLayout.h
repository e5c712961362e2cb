#pragma once
// Where the local hand's cards and group markers go. All positions are local to the hand container.

namespace rummy::hand {

struct HandLayout {
  static constexpr int CARD_DISTANCE = 75;  // between two slots
  static constexpr float HAND_X_OFFSET = 60.0f;
  static constexpr float HAND_Y_OFFSET = 5.0f;
  static constexpr float PLACEHOLDER_WIDTH = 165.0f;
  static constexpr float PLACEHOLDER_HEIGHT = 208.0f;
  static constexpr int MAX_SLOT = 12;  // the placeholder's slot is clamped to 0 .. 12 while dragging

  static constexpr float MARKER_HEIGHT = 15.0f;
  static constexpr float MARKER_FIRST_X = -10.0f;
  static constexpr float MARKER_Y_BELOW_CARDS = 25.0f;

  // Local x of slot i.
  static constexpr float slotX(int i) { return HAND_X_OFFSET + static_cast<float>(i * CARD_DISTANCE); }
  // Local y of every slot, from the hand container's own local y.
  static constexpr float slotY(float containerLocalY) {
    return containerLocalY + static_cast<float>(CARD_DISTANCE) + HAND_Y_OFFSET;
  }

  // Width of the marker under a group of `cardCount` cards; `closesFullHand` when it is the last group
  // and every card of the hand is grouped.
  static constexpr float markerWidth(int cardCount, bool closesFullHand) {
    const int m = cardCount == 13 ? 13 : cardCount - 1;
    int width = m * CARD_DISTANCE + 85;
    if (closesFullHand) width += (m == 13) ? -20 : 55;
    return static_cast<float>(width);
  }
};

}  // namespace rummy::hand
