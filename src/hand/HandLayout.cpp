/*
 * Converts between slot numbers and places in the hand, and turns group sizes into marker bars.
 * The column count decides the form: at 0 there is one row, and row() then answers 1 for each
 * slot, so the front row's height serves both forms. The marker code builds on the same slot
 * positions when there are two rows, but adds up widths when there is one.
 */
#include "hand/HandLayout.h"

#include <algorithm>
#include <cmath>

#include "art/CardFacePainter.h"
#include "platform/core/Canvas.h"

namespace rummy::hand {

// Two rows lie side by side without overlap only while a column is exactly as wide as a card.
static_assert(HandLayout::TOUCH_COLUMN_DISTANCE == art::CARD_WIDTH);

namespace {

constexpr float MARKER_FIRST_X = -10.0f;
constexpr float MARKER_Y_BELOW_CARDS = 25.0f;
// The bar hangs just below a card; the back row's just above its cards.
constexpr float BAR_BELOW_MARKER = -(art::CARD_HEIGHT / 2.0f - MARKER_Y_BELOW_CARDS) - 14.0f;
constexpr float BAR_ABOVE_MARKER = art::CARD_HEIGHT / 2.0f + MARKER_Y_BELOW_CARDS + 14.0f;
// A marker of two rows starts this far left of its first card's centre and ends as far right of its last.
constexpr float TOUCH_MARKER_REACH = 70.0f;

// The one row's marker under a group of `cardCount` cards; `closesFullHand` when it is the last group
// and every card of the hand is grouped.
float oneRowMarkerWidth(int cardCount, bool closesFullHand) {
  // A group of 3 gives 2 * 75 + 85 = 235, or 290 when it closes a full hand. A single group of 13
  // gives 13 * 75 + 85 - 20 = 1040.
  const int m = cardCount == 13 ? 13 : cardCount - 1;
  int width = m * HandLayout::CARD_DISTANCE + 85;
  if (closesFullHand) width += (m == 13) ? -20 : 55;
  return static_cast<float>(width);
}

}  // namespace

HandLayout HandLayout::forFingertip(float fingertipUnits) {
  HandLayout layout;
  // A fingertip of exactly 75 units still gets one row.
  if (fingertipUnits > static_cast<float>(CARD_DISTANCE)) layout.mColumns = TOUCH_COLUMNS;
  return layout;
}

HandLayout HandLayout::forCanvas(const platform::Canvas& canvas) {
  return forFingertip(canvas.fingertip());
}

// Slot 3 of one row lies at 60 + 225 = 285; in two rows slot 9 is column 2 of the front row, at 60
// + 300 = 360.
float HandLayout::slotX(int slot) const {
  if (!twoRows()) return HAND_X_OFFSET + static_cast<float>(slot * CARD_DISTANCE);
  const int column = row(slot) == 0 ? slot : slot - mColumns;
  return HAND_X_OFFSET + static_cast<float>(column) * TOUCH_COLUMN_DISTANCE;
}

float HandLayout::slotY(int slot, float containerLocalY) const {
  const float front = containerLocalY + static_cast<float>(CARD_DISTANCE) + HAND_Y_OFFSET;
  return row(slot) == 0 ? front + TOUCH_ROW_RISE : front;
}

// Needs two rows: with no columns, last would be -1, below first, which std::clamp does not allow.
// For x = 500 the column rounds to 3, so the front row gives slot 10; with a count of 8 that
// becomes 7.
int HandLayout::slotNear(platform::Vec2 point, float containerLocalY, int count) const {
  if (count <= 0) return 0;
  const float middle = (slotY(0, containerLocalY) + slotY(mColumns, containerLocalY)) / 2;
  const int first = !twoRows() || point.y < middle ? mColumns : 0;
  const int last = first == 0 ? mColumns - 1 : mColumns + TOUCH_COLUMNS - 1;
  const float column = std::round((point.x - HAND_X_OFFSET) / TOUCH_COLUMN_DISTANCE);
  const int slot = std::clamp(first + static_cast<int>(column), first, last);
  return std::min(slot, count - 1);
}

// Runs from the front cards' lower edge to the back cards' upper edge, starting half a card left
// of slot 0.
platform::Rect HandLayout::cardArea(float containerLocalY) const {
  const float bottom = slotY(mColumns, containerLocalY) - art::CARD_HEIGHT / 2;
  return {HAND_X_OFFSET - art::CARD_WIDTH / 2, bottom,
          static_cast<float>(TOUCH_COLUMNS) * TOUCH_COLUMN_DISTANCE, TOUCH_ROW_RISE + art::CARD_HEIGHT};
}

std::vector<HandLayout::MarkerSpan> HandLayout::markerSpans(const std::vector<int>& groupSizes,
                                                            int handSize) const {
  std::vector<MarkerSpan> spans;
  int grouped = 0;
  for (int size : groupSizes) grouped += size;
  if (!twoRows()) {
    float x = MARKER_FIRST_X;
    for (std::size_t j = 0; j < groupSizes.size(); ++j) {
      const bool last = j + 1 == groupSizes.size();
      const float width = oneRowMarkerWidth(groupSizes[j], last && grouped == handSize);
      spans.push_back({static_cast<int>(j), x, -MARKER_Y_BELOW_CARDS, width, BAR_BELOW_MARKER});
      // Neighbouring bars overlap by 10: after a first group of 3, the second bar starts at -10 +
      // 235 - 10 = 215.
      x = x + width - 10.0f;
    }
    return spans;
  }
  // Marker heights count from slot 0, which is in the back row, so the front row is at -130.
  const float frontRowFromSlot0 = slotY(mColumns, 0) - slotY(0, 0);
  int first = 0;
  for (std::size_t j = 0; j < groupSizes.size(); ++j) {
    const int group = static_cast<int>(j);
    const int end = first + groupSizes[j];
    // One span per row the group covers.
    for (int from = first; from < end;) {
      // A group of 4 after one of 5 covers slots 5 to 8: one span ends at slot 6, the next takes 7
      // and 8, and both carry the same group index.
      const int to = row(from) == 0 ? std::min(end, mColumns) : end;
      const float left = slotX(from) - TOUCH_MARKER_REACH;
      const float right = slotX(to - 1) + TOUCH_MARKER_REACH;
      if (row(from) == 0)
        spans.push_back({group, left, -MARKER_Y_BELOW_CARDS, right - left, BAR_ABOVE_MARKER});
      else
        spans.push_back(
            {group, left, frontRowFromSlot0 - MARKER_Y_BELOW_CARDS, right - left, BAR_BELOW_MARKER});
      from = to;
    }
    first = end;
  }
  return spans;
}

}  // namespace rummy::hand
