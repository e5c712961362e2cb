#pragma once
// The table side of a card: the component on every card object. It holds the card's rules value and the
// flags the table and the hand interaction read; its face and back are children of its object, looked up
// by name ("cardFace", "cardBack" and, inside "cardFace", "letter_top_left", "letter_bottom_left",
// "letter_top_right", "char_normal", "face_card", "joker_card", "jokerIcon", "jokerIconTop", "colorTint").

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "rules/Card.h"
#include "rules/CutJoker.h"

namespace rummy::table {

class CardView : public platform::Component {
 public:
  rummy::Card mCard;

  bool mIsFaceVisible = true;
  bool mIsFaceUpdated = false;
  bool mIsDeckCard = false;
  bool mIsPlayerCard = false;
  bool mOpenCard = false;
  bool mIsDraggable = true;
  bool mIsDiscardCard = false;
  bool mSelected = false;
  int mGroupId = -1;
  bool state = false;

  // Class-wide: taps select cards only while this is set.
  static inline bool mSelectable = false;
  // Class-wide notifications, each carrying the card: the deal movement, an opponent card's movement and
  // a flip have finished.
  static inline platform::Event<CardView*> mMoveComplete;
  static inline platform::Event<CardView*> mOpponentMoveComplete;
  static inline platform::Event<CardView*> mRotationComplete;

  // Shows the face, hides the back (also `setFaceVisible` and `onRotateComplete`).
  void changeFace();
  void setFaceVisible() { changeFace(); }
  void onRotateComplete() { changeFace(); }
  // A step of a flip: the face appears once the card stands edge-on (85 degrees about y).
  void onRotate();
  void onRotationCompleted();
  void onMoveComplete() { mMoveComplete.raise(this); }
  void onOpponentMoveComplete() { mOpponentMoveComplete.raise(this); }

  void setSelected(bool selected, bool isDiscard);
  bool select();
  bool compare(const CardView* other) const { return other && mCard.compare(other->mCard); }
  std::string toString() const { return mCard.toString(); }
  bool isJoker(const CutJoker& cutJoker) const { return mCard.isJoker(cutJoker); }
  void showJokerIcon();
  void hideJokerIcon();

  // The named face child, or null.
  platform::Object* faceChild(std::string_view name) const;
  void setChildActive(std::string_view name, bool active) const;

 protected:
  void start() override { mSelected = false; }
};

using CardRef = platform::Ref<CardView>;

// The rules value behind a handle, for the seat record's lookups (found by argument-dependent lookup).
inline const rummy::Card& cardOf(const CardRef& card) {
  return card->mCard;
}

}  // namespace rummy::table
