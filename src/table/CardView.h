#pragma once
// The table side of a card: the component on every card object. It holds the card's rules value and what
// the scene shows of it (face, selection, whether input may move it now); where the card is, is the round
// model's to say. Its face and back are children of its object, looked up
// by name ("cardFace", "cardBack" and, inside "cardFace", "letter_top_left", "letter_bottom_left",
// "letter_top_right", "char_normal", "face_card", "joker_card", "jokerIcon", "jokerIconTop", "colorTint").

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "rules/Card.h"

namespace rummy::table {

class CardView : public platform::Component {
 public:
  rummy::Card mCard;

  bool mIsFaceUpdated = false;
  // Off while the table moves the card or a selection locks the hand: a drag then does nothing.
  bool mIsDraggable = true;
  bool mSelected = false;
  bool state = false;

  // Class-wide: taps select cards only while this is set.
  static inline bool mSelectable = false;
  // Class-wide notifications, each carrying the card: the deal movement, an opponent card's movement and
  // a flip have finished.
  static inline platform::Event<CardView*> mMoveComplete;
  static inline platform::Event<CardView*> mOpponentMoveComplete;
  static inline platform::Event<CardView*> mRotationComplete;

  // Shows the face, hides the back (also `setFaceVisible`, halfway through a flip).
  void changeFace();
  void setFaceVisible() { changeFace(); }
  void onRotationCompleted();
  void onMoveComplete() { mMoveComplete.raise(this); }
  void onOpponentMoveComplete() { mOpponentMoveComplete.raise(this); }

  // Tints the card as selected or not (callers check that it is a card of the local hand).
  void setSelected(bool selected);
  // Toggles the selection while selecting is on; returns whether the card is now selected.
  bool select();
  std::string toString() const { return mCard.toString(); }
  void showJokerIcon();

  // The named face child, or null.
  platform::Object* faceChild(std::string_view name) const;
  void setChildActive(std::string_view name, bool active) const;

 protected:
  void start() override { mSelected = false; }
};

using CardRef = platform::Ref<CardView>;

}  // namespace rummy::table
