#pragma once
// The drag handler on every card: reordering the hand, discarding out of it, taking the closed deck's top
// card or the open card into it. It asks the table where the card is and sends the user's move; the table
// checks it with the round and moves the cards. A tap on a hand card goes to the table's `selectCard`.

#include "hand/HandLayout.h"
#include "hand/HandTable.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Pointer.h"
#include "platform/core/Ref.h"
#include "table/CardView.h"

namespace rummy::hand {

class Draggable : public platform::Component, public platform::DragHandler, public platform::TapHandler {
 public:
  static constexpr double REALIGN_SECONDS = 0.15;

  HandTable* mTable = nullptr;
  platform::Ref<platform::Object> parentToReturnTo;
  platform::Ref<platform::Object> placeholderParent;
  bool mDraggingBegun = false;
  // Where the card was when the drag began.
  DragSource mSource = DragSource::None;
  platform::Ref<platform::Object> placeholder;

  void onBeginDrag(const platform::PointerEvent& event) override;
  void onDrag(const platform::PointerEvent& event) override;
  void onEndDrag(const platform::PointerEvent& event) override;
  void onTap(const platform::PointerEvent& event) override;

  bool isInPlayerArea(platform::Vec2 pointer) const;
  void realignCards();
  void removePlaceHolder();

 private:
  table::CardView* card() const { return object().getComponent<table::CardView>(); }
  HandLayout layout() const;
  int slotCount() const;
  int oneRowSlot(const platform::Object& home) const;
  void createPlaceholder(platform::Object& container);
  int placeholderSlot() const;
  void destroyPlaceholder();
  void dropHandCard(table::CardView& card, bool inside);
  void dropOpenCard(table::CardView& card, bool inside);
  void dropDeckCard(table::CardView& card, bool inside);
  void placeAtSlot(platform::Object& cardObject, int slot);
};

}  // namespace rummy::hand
