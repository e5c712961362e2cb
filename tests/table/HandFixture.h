/*
 * Brings a table, through taps on a card and on the Show button, to show mode with 13 cards in the
 * local hand, then forms groups by slot and reads back the marker widths.
 */
#pragma once
// A table at the local user's hand: show mode, groups by slot, the markers' widths.

#include "TableFixture.h"

namespace rummy::table {

inline float slotX(int i) {
  return 60.0f + 75.0f * static_cast<float>(i);
}

class HandTest : public TableTest {
 protected:
  void enterShowMode() {
    startTable();
    runUntilFirstTurn();
    drawFromDeck();
    mRunner->tap(grab(localHand()[0]));
    ASSERT_TRUE(game().widgets().mShowBtn->activeSelf());
    mRunner->tap(at(game().widgets().mShowBtn));
    mRunner->runFor(0.7);
    ASSERT_TRUE(game().showMode());
    ASSERT_EQ(localHand().size(), 13u);
  }
  void groupSlots(std::initializer_list<int> slots) {
    std::vector<CardRef> cards;
    // All the cards are looked up before the first is selected, so the slots refer to the hand as
    // it was.
    for (int s : slots) cards.push_back(localHand()[static_cast<std::size_t>(s)]);
    for (CardRef& card : cards) game().selectCard(card);
    game().handController().onGroup();
  }
  std::vector<float> markerWidths() {
    std::vector<float> widths;
    for (auto& marker : game().groupMarkers()) widths.push_back(marker->size().x);
    return widths;
  }
};

}  // namespace rummy::table
