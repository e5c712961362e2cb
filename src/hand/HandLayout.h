#pragma once
// Where the local hand's cards and group markers go. All positions are local to the hand container.
//
// With a mouse the hand is one row, slot i at x = 60 + 75 i: a card shows a strip 75 units wide. On a
// phone that strip is 27 CSS px, well under a fingertip, so wherever a fingertip (Canvas::fingertip) is
// wider than the strip the hand takes two rows of seven instead: the back row 130 units above the front
// one, the cards side by side, so every card shows at least 150 x 130 units (54 x 47 CSS px on a phone in
// landscape, 844 x 390). Slots run along the back row, then the front row; the front row is where the
// single row lies, so a card dealt or drawn lands where it would on a desktop.
//
//   const HandLayout layout = HandLayout::forCanvas(engine().canvas());
//   card.setLocalPosition(layout.slot(i, container.localPosition()));

#include <vector>

#include "platform/core/Math.h"

namespace rummy::platform {
class Canvas;
}

namespace rummy::hand {

class HandLayout {
 public:
  static constexpr int CARD_DISTANCE = 75;  // between two slots of the one row
  static constexpr float HAND_X_OFFSET = 60.0f;
  static constexpr float HAND_Y_OFFSET = 5.0f;
  static constexpr float PLACEHOLDER_WIDTH = 165.0f;
  static constexpr float PLACEHOLDER_HEIGHT = 208.0f;
  static constexpr int MAX_SLOT = 12;  // the placeholder's slot is clamped to 0 .. 12 while dragging
  static constexpr float MARKER_HEIGHT = 15.0f;

  static constexpr int TOUCH_COLUMNS = 7;
  static constexpr float TOUCH_COLUMN_DISTANCE =
      150.0f;  // a card's width: nothing of a card is covered sideways
  static constexpr float TOUCH_ROW_RISE = 130.0f;

  // The one row of the desktop.
  HandLayout() = default;
  // Two rows when a fingertip is wider than the one row's strip.
  static HandLayout forFingertip(float fingertipUnits);
  static HandLayout forCanvas(const platform::Canvas& canvas);

  bool twoRows() const { return mColumns > 0; }
  int row(int slot) const { return twoRows() && slot < mColumns ? 0 : 1; }
  float slotX(int slot) const;
  // Local y of a slot, from the hand container's own local y.
  float slotY(int slot, float containerLocalY) const;
  platform::Vec3 slot(int slot, platform::Vec3 containerLocal) const {
    return {slotX(slot), slotY(slot, containerLocal.y), containerLocal.z};
  }
  // Two rows: the slot, of `count`, under a point in the hand container's own space.
  int slotNear(platform::Vec2 point, float containerLocalY, int count) const;
  // Two rows: what the cards of both rows cover, in the hand container's own space (a drop there is inside
  // the hand even above the drop zone).
  platform::Rect cardArea(float containerLocalY) const;

  // One bar under (the back row: above) a run of grouped cards; a group that wraps to the front row has
  // one in each row. x is the left end and y the marker's, from slot 0's card; barY is the bar's centre
  // from the marker.
  struct MarkerSpan {
    int group = 0;  // the index of the group it marks
    float x = 0, y = 0, width = 0, barY = 0;
  };
  // `groupSizes` in the hand's order (the groups lie first); `handSize` cards in all.
  std::vector<MarkerSpan> markerSpans(const std::vector<int>& groupSizes, int handSize) const;

 private:
  int mColumns = 0;  // cards in the back row; 0 for the one row
};

}  // namespace rummy::hand
