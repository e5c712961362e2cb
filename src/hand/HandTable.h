#pragma once
// What a card's drag handler asks of the table controller. `GameManager` implements it; the hand
// interaction depends only on this, so it never sees the rest of the table.

#include "platform/core/Object.h"
#include "table/CardView.h"
#include "table/SeatView.h"

namespace rummy::hand {

class HandTable {
 public:
  virtual ~HandTable() = default;

  // The local seat, or null before the seats exist.
  virtual table::SeatView* handOwner() = 0;
  // The local hand's container; cards in it sit at the hand layout's slots.
  virtual platform::Object* handContainer() = 0;
  // The hand's drop zone: the inside of the hand is its rectangle.
  virtual platform::Object* dropZone() = 0;

  virtual void selectCard(table::CardRef card) = 0;
  virtual void addToPlayerCard(table::CardRef card) = 0;
  virtual void discardPlayerCard(table::CardRef card) = 0;
  virtual void onDiscardAdded(table::CardRef card) = 0;
  // The user dragged a card of the hand to another slot.
  virtual void onHandReordered() = 0;
  virtual void moveCardToDiscardArea(table::CardRef card) = 0;
  virtual void moveCardBackToDeck(table::CardRef card) = 0;
  // Every card of the local hand but `card` (all of them for a null handle), after 0.3 s with `delay`.
  virtual void makeCardsDraggable(table::CardRef card, bool state, bool delay) = 0;
  virtual void makeDiscardAndDeckCardsDraggable(bool state) = 0;
  virtual void playSound(int which) = 0;

  virtual bool playerTimedOut() const = 0;
  virtual void clearPlayerTimedOut() = 0;
  virtual bool showMode() const = 0;
};

}  // namespace rummy::hand
