/*
 * Turns the drag of one card into a move at the table. The start of a drag records where the card
 * came from and lifts it out of its container; a hand card or the open card also gets a
 * placeholder in the hand, whose sibling index is the slot the card would land in. Dragging moves
 * the card and that placeholder, and the drop sends the move that fits the source. The round can
 * move the card in the meantime, so dragging and dropping both compare its present source with the
 * recorded one before acting.
 */
#include "hand/Draggable.h"

#include <algorithm>

#include "hand/HandLayout.h"
#include "platform/core/BoxCollider2D.h"
#include "platform/core/Engine.h"
#include "platform/core/Tween.h"

namespace rummy::hand {

using platform::Object;
using platform::Vec3;
using table::CardRef;
using table::CardView;

// Worked out anew on each call, so a canvas whose fingertip size changes is followed without any
// stored state.
HandLayout Draggable::layout() const {
  return HandLayout::forCanvas(engine().canvas());
}

// Without a table or a drop zone no point is inside. A collider on the zone decides before its
// plain rectangle does.
bool Draggable::isInPlayerArea(platform::Vec2 pointer) const {
  Object* zone = mTable ? mTable->dropZone() : nullptr;
  if (!zone) return false;
  // The back row of a hand in two rows reaches above the drop zone.
  const Object* hand = mTable->handContainer();
  const HandLayout slots = layout();
  if (hand && slots.twoRows() &&
      slots.cardArea(hand->localPosition().y).contains(pointer - hand->position().xy()))
    return true;
  if (auto* box = zone->getComponent<platform::BoxCollider2D>()) return box->containsPoint(pointer);
  return zone->worldRect().contains(pointer);
}

// The caller needs a hand container: slot positions are derived from where it lies.
void Draggable::placeAtSlot(Object& cardObject, int slot) {
  const Object* hand = mTable->handContainer();
  cardObject.setLocalPosition(layout().slot(slot, hand->localPosition()));
}

// Slides the cards to their slots by child order. It stops at the smaller of hand size and child
// count, so a child beyond the hand's size is left alone and no missing child is asked for.
void Draggable::realignCards() {
  if (!placeholderParent || !mTable) return;
  Object* hand = mTable->handContainer();
  if (!hand) return;
  const HandLayout slots = layout();
  const std::size_t count = std::min(static_cast<std::size_t>(mTable->handSize()), hand->childCount());
  for (std::size_t i = 0; i < count; ++i)
    platform::tweenMoveLocal(*hand->child(i), slots.slot(static_cast<int>(i), hand->localPosition()),
                             REALIGN_SECONDS);
}

// The card takes over the placeholder's index, which has to be read before the placeholder is
// destroyed.
void Draggable::removePlaceHolder() {
  if (!placeholder) return;
  object().setSiblingIndex(placeholder->siblingIndex());
  object().setBlocksRaycasts(true);
  placeholder->destroyImmediate();
  placeholder = {};
}

void Draggable::destroyPlaceholder() {
  if (placeholder) placeholder->destroyImmediate();
  placeholder = {};
}

void Draggable::createPlaceholder(Object& container) {
  Object& slot = container.addChild("placeholder");
  slot.setSize({HandLayout::PLACEHOLDER_WIDTH, HandLayout::PLACEHOLDER_HEIGHT});
  slot.setLocalScale(1.0f);
  placeholder = &slot;
}

// Read this before destroyPlaceholder(): afterwards the answer is 12, the last slot of a 13-card
// hand, wherever the gap was.
int Draggable::placeholderSlot() const {
  return placeholder ? placeholder->siblingIndex() : HandLayout::MAX_SLOT;
}

void Draggable::onTap(const platform::PointerEvent&) {
  if (mTable && card()) mTable->selectCard(card());
}

void Draggable::onBeginDrag(const platform::PointerEvent&) {
  CardView* c = card();
  if (!mTable || !c || mDraggingBegun || !c->mIsDraggable) return;
  const DragSource source = mTable->dragSource(*c);
  Object& self = object();
  Object* container = self.parent();
  if (source == DragSource::None || !container) return;
  mDraggingBegun = true;
  mSource = source;
  // Shared by all cards, so none can be selected during the drag; dropHandCard() may switch it on
  // again.
  CardView::mSelectable = false;
  // The deck's top card gets no placeholder, because takeDeckTop() is given no slot.
  if (source == DragSource::DeckTop) {
    parentToReturnTo = container;
    placeholderParent = container;
    self.setParent(container->parent());
    self.setBlocksRaycasts(false);
    return;
  }
  const bool fromHand = source == DragSource::LocalHand;
  Object* hand = mTable->handContainer();
  if (fromHand) mTable->makeCardsDraggable(c, false, false);
  // The open card comes from outside the hand, yet its gap must open in the hand, so the
  // placeholder does not go into the card's own container.
  Object& placeholderHome = fromHand ? *container : *hand;
  createPlaceholder(placeholderHome);
  parentToReturnTo = container;
  placeholderParent = &placeholderHome;
  self.setParent(container->parent());
  const int liftedIndex = self.siblingIndex();
  if (fromHand) {
    const int k = std::clamp(liftedIndex, 0, HandLayout::MAX_SLOT);
    if (Object* neighbour = placeholderHome.child(static_cast<std::size_t>(k))) {
      placeholder->setLocalPosition(neighbour->localPosition());
    }
  }
  placeholder->setSiblingIndex(liftedIndex);
  self.setBlocksRaycasts(false);
}

// Slots while a card is dragged: the hand's, and one more for the open card coming in.
int Draggable::slotCount() const {
  return mTable->handSize() + (mSource == DragSource::OpenCard ? 1 : 0);
}

// One row: the placeholder goes before the first card right of the dragged one.
int Draggable::oneRowSlot(const Object& home) const {
  // With no card further right, the result is the child count, one past the last child.
  int n = static_cast<int>(home.childCount());
  const int current = placeholder->siblingIndex();
  const float x = object().position().x;
  for (std::size_t i = 0; i < home.childCount(); ++i) {
    if (home.child(i)->position().x > x) {
      n = static_cast<int>(i);
      // The placeholder is itself a child, and moving it shifts the cards behind it one to the
      // left. With the placeholder at 2 and the first card to the right at 5, the slot is 4.
      if (current < n) --n;
      break;
    }
  }
  return std::max(n, 0);
}

void Draggable::onDrag(const platform::PointerEvent& event) {
  CardView* c = card();
  // The round moved the card meanwhile (a time-out's take or discard): the table is moving it now.
  if (!mDraggingBegun || !c || mTable->dragSource(*c) != mSource) return;
  Object& self = object();
  if (mSource == DragSource::LocalHand || mSource == DragSource::OpenCard) {
    Vec3 p = self.position();
    self.setPosition({event.position.x, event.position.y, p.z});
    // Outside the hand the card still follows the pointer, but the placeholder keeps its last
    // slot, which is where a refused discard returns to.
    if (!isInPlayerArea(event.position) || !placeholder || !placeholderParent) return;
    Object& home = *placeholderParent;
    const HandLayout slots = layout();
    const int n = slots.twoRows() ? slots.slotNear(self.position().xy() - home.position().xy(),
                                                   home.localPosition().y, slotCount())
                                  : oneRowSlot(home);
    placeholder->setSiblingIndex(n);
    if (n >= 1 && n <= HandLayout::MAX_SLOT) {
      for (std::size_t i = 0; i < home.childCount(); ++i)
        home.child(i)->setLocalPosition(slots.slot(static_cast<int>(i), home.localPosition()));
    }
    return;
  }
  // The deck's card follows the pointer only while the table allows a take; otherwise it stays
  // where it is.
  if (mTable->mayTake()) {
    Vec3 p = self.position();
    self.setPosition({event.position.x, event.position.y, p.z});
  }
}

void Draggable::onEndDrag(const platform::PointerEvent& event) {
  CardView* c = card();
  if (!c || !mDraggingBegun || !mTable) return;
  const bool inside = isInPlayerArea(event.position);
  if (mTable->dragSource(*c) != mSource) {
    // The round moved the card while it was held (a time-out): it stays where the table put it.
    destroyPlaceholder();
    object().setBlocksRaycasts(true);
    mTable->clearPlayerTimedOut();
    // An empty reference with both flags true undoes the lock that starting a drag from the hand
    // put on the cards.
    mTable->makeCardsDraggable(CardRef(), true, true);
    mDraggingBegun = false;
    mSource = DragSource::None;
    return;
  }
  switch (mSource) {
    case DragSource::LocalHand:
      dropHandCard(*c, inside);
      break;
    case DragSource::OpenCard:
      dropOpenCard(*c, inside);
      break;
    // Only the deck's top is left here, as onBeginDrag() refuses a card without a source.
    default:
      dropDeckCard(*c, inside);
      break;
  }
  mDraggingBegun = false;
  mSource = DragSource::None;
}

void Draggable::dropHandCard(CardView& c, bool inside) {
  Object& self = object();
  Object* back = parentToReturnTo ? parentToReturnTo.get() : mTable->handContainer();
  if (!back) return;
  const CardRef ref(&c);
  // The placeholder goes first, or it would still hold the index the card is to take. The position
  // then follows from the index the card really has.
  auto putBack = [&](int slot) {
    destroyPlaceholder();
    self.setParent(back, true);
    self.setSiblingIndex(slot);
    self.setBlocksRaycasts(true);
    placeAtSlot(self, self.siblingIndex());
  };

  if (mTable->playerTimedOut()) {
    // The auto play discards; the card only goes back, and the hand the drag locked is freed again.
    const int slot = placeholderSlot();
    // The table's order is changed along with the scene's, so that both name the same card at this
    // slot.
    if (inside) mTable->moveInHand(ref, slot);
    putBack(slot);
    realignCards();
    mTable->clearPlayerTimedOut();
    mTable->makeCardsDraggable(CardRef(), true, true);
    return;
  }
  if (inside) {
    const int slot = placeholderSlot();
    mTable->moveInHand(ref, slot);
    putBack(slot);
  } else {
    // The slot is noted before the placeholder goes, because the table may refuse the discard and
    // the card must then return to it.
    const int slot = placeholderSlot();
    destroyPlaceholder();
    self.setBlocksRaycasts(true);
    if (!mTable->discardFromHand(ref)) putBack(slot);
  }
  realignCards();
  mTable->makeCardsDraggable(CardRef(), true, true);
  // More than 13 cards means one is still to be discarded, so tapping must work again; after a
  // discard down to 13 it stays off unless show mode is on.
  if (mTable->handSize() > 13 || mTable->showMode()) CardView::mSelectable = true;
}

void Draggable::dropOpenCard(CardView& c, bool inside) {
  Object& self = object();
  const CardRef ref(&c);
  const int slot = placeholderSlot();
  destroyPlaceholder();
  self.setBlocksRaycasts(true);
  // The table is asked only for a drop inside the hand. A drop outside and a refused take end
  // alike: the card returns to the discard area and the hand is unlocked.
  if (inside && mTable->takeOpenCard(ref, slot)) {
    realignCards();
    return;
  }
  mTable->moveCardToDiscardArea(ref);
  realignCards();
  mTable->makeCardsDraggable(CardRef(), true, true);
}

// There is no placeholder to clear and no slot to pass on; a refusal or a drop outside sends the
// card back to the deck.
void Draggable::dropDeckCard(CardView& c, bool inside) {
  const CardRef ref(&c);
  object().setBlocksRaycasts(true);
  if (inside && mTable->takeDeckTop(ref)) {
    realignCards();
    return;
  }
  mTable->moveCardBackToDeck(ref);
  mTable->makeCardsDraggable(CardRef(), true, true);
}

}  // namespace rummy::hand
