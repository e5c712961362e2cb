#include "hand/Draggable.h"

#include <algorithm>

#include "hand/HandLayout.h"
#include "platform/core/BoxCollider2D.h"
#include "platform/core/Tween.h"

namespace rummy::hand {

using platform::Object;
using platform::Vec3;
using table::CardRef;
using table::CardView;

namespace {
constexpr int CARD_DRAW_SOUND = 1;
}

bool Draggable::isInPlayerArea(platform::Vec2 pointer) const {
  Object* zone = mTable ? mTable->dropZone() : nullptr;
  if (!zone) return false;
  if (auto* box = zone->getComponent<platform::BoxCollider2D>()) return box->containsPoint(pointer);
  return zone->worldRect().contains(pointer);
}

void Draggable::placeAtSlot(Object& cardObject, int slot) {
  const Object* hand = mTable->handContainer();
  cardObject.setLocalPosition(
      {HandLayout::slotX(slot), HandLayout::slotY(hand->localPosition().y), hand->localPosition().z});
}

void Draggable::realignCards() {
  if (!placeholderParent || !mTable) return;
  Object* hand = mTable->handContainer();
  table::SeatView* owner = mTable->handOwner();
  if (!hand || !owner) return;
  const std::size_t count = std::min(owner->mCards.size(), hand->childCount());
  for (std::size_t i = 0; i < count; ++i) {
    Object* child = hand->child(i);
    platform::tweenMoveLocal(*child,
                             {HandLayout::slotX(static_cast<int>(i)),
                              HandLayout::slotY(hand->localPosition().y), hand->localPosition().z},
                             REALIGN_SECONDS);
  }
}

void Draggable::removePlaceHolder() {
  if (!placeholder) return;
  object().setSiblingIndex(placeholder->siblingIndex());
  object().setBlocksRaycasts(true);
  placeholder->destroyImmediate();
  placeholder = {};
}

void Draggable::addCardToPlayerCards(CardRef card) {
  mTable->addToPlayerCard(card);
  realignCards();
}

void Draggable::moveCardBacktoDeck(CardRef card) {
  mTable->moveCardBackToDeck(card);
}

void Draggable::moveCardBackToDiscardArea(CardRef card) {
  mTable->moveCardToDiscardArea(card);
}

void Draggable::createPlaceholder(Object& container) {
  Object& slot = container.addChild("placeholder");
  slot.setSize({HandLayout::PLACEHOLDER_WIDTH, HandLayout::PLACEHOLDER_HEIGHT});
  slot.setLocalScale(1.0f);
  placeholder = &slot;
}

int Draggable::placeholderSlot() const {
  return placeholder ? placeholder->siblingIndex() : HandLayout::MAX_SLOT;
}

void Draggable::onTap(const platform::PointerEvent&) {
  if (mTable && card()) mTable->selectCard(card());
}

void Draggable::onBeginDrag(const platform::PointerEvent&) {
  CardView* c = card();
  if (!mTable || !c || mDraggingBegun || !c->mIsDraggable) return;
  mDraggingBegun = true;
  CardView::mSelectable = false;
  Object& self = object();
  Object* container = self.parent();
  if (!container) {
    mDraggingBegun = false;
    return;
  }
  if (!c->mIsPlayerCard && !c->mIsDiscardCard) {
    parentToReturnTo = container;
    placeholderParent = container;
    self.setParent(container->parent());
    self.setBlocksRaycasts(false);
    return;
  }
  Object* hand = mTable->handContainer();
  if (c->mIsPlayerCard) mTable->makeCardsDraggable(c, false, false);
  Object& placeholderHome = c->mIsPlayerCard ? *container : *hand;
  createPlaceholder(placeholderHome);
  parentToReturnTo = container;
  placeholderParent = &placeholderHome;
  self.setParent(container->parent());
  const int liftedIndex = self.siblingIndex();
  if (c->mIsPlayerCard) {
    const int k = std::clamp(liftedIndex, 0, HandLayout::MAX_SLOT);
    if (Object* neighbour = placeholderHome.child(static_cast<std::size_t>(k))) {
      placeholder->setLocalPosition(neighbour->localPosition());
    }
  }
  placeholder->setSiblingIndex(liftedIndex);
  self.setBlocksRaycasts(false);
}

void Draggable::onDrag(const platform::PointerEvent& event) {
  CardView* c = card();
  if (!mDraggingBegun || !c) return;
  Object& self = object();
  if (c->mIsPlayerCard || c->mIsDiscardCard) {
    Vec3 p = self.position();
    self.setPosition({event.position.x, event.position.y, p.z});
    if (!isInPlayerArea(event.position) || !placeholder || !placeholderParent) return;
    Object& home = *placeholderParent;
    int n = static_cast<int>(home.childCount());
    const int current = placeholder->siblingIndex();
    const float x = self.position().x;
    for (std::size_t i = 0; i < home.childCount(); ++i) {
      if (home.child(i)->position().x > x) {
        n = static_cast<int>(i);
        if (current < n) --n;
        break;
      }
    }
    n = std::max(n, 0);
    placeholder->setSiblingIndex(n);
    if (n >= 1 && n <= HandLayout::MAX_SLOT) {
      for (std::size_t i = 0; i < home.childCount(); ++i) {
        home.child(i)->setLocalPosition({HandLayout::slotX(static_cast<int>(i)),
                                         HandLayout::slotY(home.localPosition().y), home.localPosition().z});
      }
    }
    return;
  }
  table::SeatView* owner = mTable->handOwner();
  if (owner && owner->mIsTurn) {
    Vec3 p = self.position();
    self.setPosition({event.position.x, event.position.y, p.z});
  }
}

void Draggable::onEndDrag(const platform::PointerEvent& event) {
  CardView* c = card();
  if (!c || !mDraggingBegun || !mTable) return;
  const bool inside = isInPlayerArea(event.position);
  if (c->mIsPlayerCard) {
    dropHandCard(*c, inside);
  } else if (c->mIsDiscardCard) {
    dropOpenCard(*c, inside);
  } else {
    dropDeckCard(*c, inside);
  }
  mDraggingBegun = false;
}

void Draggable::dropHandCard(CardView& c, bool inside) {
  table::SeatView* owner = mTable->handOwner();
  Object& self = object();
  Object* back = parentToReturnTo ? parentToReturnTo.get() : mTable->handContainer();
  if (!owner || !back) return;
  auto& cards = owner->mCards;
  const CardRef ref(&c);
  auto moveInHand = [&](int slot) {
    auto found = std::find(cards.begin(), cards.end(), ref);
    if (found == cards.end()) return;
    cards.erase(found);
    slot = std::clamp(slot, 0, static_cast<int>(cards.size()));
    cards.insert(cards.begin() + slot, ref);
    mTable->onHandReordered();
  };
  auto putBack = [&](int slot) {
    if (placeholder) {
      placeholder->destroyImmediate();
      placeholder = {};
    }
    self.setParent(back, true);
    self.setSiblingIndex(slot);
    self.setBlocksRaycasts(true);
    placeAtSlot(self, self.siblingIndex());
  };

  if (mTable->playerTimedOut()) {
    // The auto play discards; the card only goes back, and the hand the drag locked is freed again.
    const int slot = placeholderSlot();
    if (inside) moveInHand(slot);
    putBack(slot);
    realignCards();
    mTable->clearPlayerTimedOut();
    mTable->makeCardsDraggable(CardRef(), true, true);
    return;
  }
  if (inside) {
    const int slot = placeholderSlot();
    moveInHand(slot);
    putBack(slot);
  } else if (owner->mIsCardTaken && owner->mCards.size() > 13) {
    if (placeholder) {
      placeholder->destroyImmediate();
      placeholder = {};
    }
    self.setBlocksRaycasts(true);
    mTable->discardPlayerCard(ref);
  } else {
    putBack(placeholderSlot());
  }
  realignCards();
  mTable->makeCardsDraggable(CardRef(), true, true);
  if (owner->mCards.size() > 13 || mTable->showMode()) CardView::mSelectable = true;
}

void Draggable::dropOpenCard(CardView& c, bool inside) {
  table::SeatView* owner = mTable->handOwner();
  Object& self = object();
  const CardRef ref(&c);
  if (owner && owner->mIsTurn && inside && !owner->mIsCardTaken && owner->mCards.size() <= 13) {
    int slot = placeholderSlot();
    if (placeholder) {
      placeholder->destroyImmediate();
      placeholder = {};
    }
    slot = std::clamp(slot, 0, static_cast<int>(owner->mCards.size()));
    owner->mCards.insert(owner->mCards.begin() + slot, ref);
    self.setParent(mTable->handContainer(), true);
    self.setSiblingIndex(slot);
    placeAtSlot(self, slot);
    self.setBlocksRaycasts(true);
    owner->mIsCardTaken = true;
    mTable->makeDiscardAndDeckCardsDraggable(false);
    mTable->playSound(CARD_DRAW_SOUND);
    mTable->onDiscardAdded(ref);
    realignCards();
    return;
  }
  if (placeholder) {
    placeholder->destroyImmediate();
    placeholder = {};
  }
  moveCardBackToDiscardArea(ref);
  realignCards();
  self.setBlocksRaycasts(true);
  mTable->makeCardsDraggable(CardRef(), true, true);
}

void Draggable::dropDeckCard(CardView& c, bool inside) {
  table::SeatView* owner = mTable->handOwner();
  const CardRef ref(&c);
  if (owner && inside && owner->mIsTurn && !owner->mIsCardTaken && owner->mCards.size() < 14) {
    addCardToPlayerCards(ref);
    object().setBlocksRaycasts(true);
    owner->mIsCardTaken = true;
    mTable->makeDiscardAndDeckCardsDraggable(false);
    return;
  }
  moveCardBacktoDeck(ref);
  object().setBlocksRaycasts(true);
  mTable->makeCardsDraggable(CardRef(), true, true);
}

}  // namespace rummy::hand
