/*
 * Shows a table card's face, flip and selection by switching named child objects on and off.
 * onRotate serves the steps of a flip and onRotationCompleted its end, which is announced through
 * `mRotationComplete`.
 */
#include "table/Card.h"

namespace rummy::table {

platform::Object* Card::faceChild(std::string_view name) const {
  platform::Object* face = object().findChild("cardFace");
  return face ? face->findChild(name) : nullptr;
}

void Card::setChildActive(std::string_view name, bool active) const {
  if (platform::Object* child = faceChild(name)) child->setActive(active);
}

void Card::changeFace() {
  if (platform::Object* face = object().findChild("cardFace")) face->setActive(true);
  if (platform::Object* back = object().findChild("cardBack")) back->setActive(false);
}

void Card::onRotate() {
  // Once the face has been swapped, later steps have nothing to do.
  if (mIsFaceUpdated) return;
  if (object().localRotation().y >= 85.0f && mIsFaceVisible) {
    changeFace();
    mIsFaceUpdated = true;
  }
}

void Card::onRotationCompleted() {
  // Also covers a flip whose steps never swapped the face, and runs before the event so that
  // listeners find the face shown.
  changeFace();
  mRotationComplete.raise(this);
}

void Card::setSelected(bool selected, bool /*isDiscard*/) {
  if (!mSelectable || !mIsPlayerCard) return;
  setChildActive("colorTint", selected);
  mSelected = selected;
}

bool Card::select() {
  // A refused tap reports the unchanged selection.
  if (!mSelectable || !mIsPlayerCard) return state;
  state = !state;
  setChildActive("colorTint", state);
  mSelected = state;
  return state;
}

void Card::showJokerIcon() {
  setChildActive("jokerIcon", true);
}

void Card::hideJokerIcon() {
  setChildActive("jokerIcon", false);
}

}  // namespace rummy::table
