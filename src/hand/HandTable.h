#pragma once
// What a card's drag handler asks of the table controller. `GameManager` implements it; the hand
// interaction depends only on this, so it never sees the rest of the table. It asks where a card is and
// sends the user's moves; the table checks each with the round and moves the cards when it accepts.

#include "platform/core/Object.h"
#include "table/CardView.h"

namespace rummy::hand {

// Where a dragged card comes from, as the drag sees it.
enum class DragSource { LocalHand, DeckTop, OpenCard, None };

class HandTable {
 public:
  virtual ~HandTable() = default;

  // The local hand's container; cards in it sit at the hand layout's slots.
  virtual platform::Object* handContainer() = 0;
  // The hand's drop zone: the inside of the hand is its rectangle.
  virtual platform::Object* dropZone() = 0;
  virtual DragSource dragSource(const table::CardView& card) const = 0;
  // Cards in the local hand.
  virtual int handSize() const = 0;
  // The local seat has the turn and may take a card.
  virtual bool mayTake() const = 0;

  virtual void selectCard(table::CardRef card) = 0;
  // The user's moves; each returns whether the round accepted it (and the table made it).
  virtual bool takeDeckTop(table::CardRef card) = 0;
  virtual bool takeOpenCard(table::CardRef card, int slot) = 0;
  virtual bool discardFromHand(table::CardRef card) = 0;
  // The user dragged a card of the hand to `slot`.
  virtual void moveInHand(table::CardRef card, int slot) = 0;
  virtual void moveCardToDiscardArea(table::CardRef card) = 0;
  virtual void moveCardBackToDeck(table::CardRef card) = 0;
  // Every card of the local hand but `card` (all of them for a null handle), after 0.3 s with `delay`.
  virtual void makeCardsDraggable(table::CardRef card, bool state, bool delay) = 0;

  virtual bool playerTimedOut() const = 0;
  virtual void clearPlayerTimedOut() = 0;
  virtual bool showMode() const = 0;
};

}  // namespace rummy::hand
