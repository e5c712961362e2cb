/*
 * Shows one card's face, back and selection tint by switching named child objects on and off, and
 * raises the flip event; a missing child is skipped silently.
 */
#include "table/CardView.h"

namespace rummy::table {

platform::Object* CardView::faceChild(std::string_view name) const {
  platform::Object* face = object().findChild("cardFace");
  return face ? face->findChild(name) : nullptr;
}

void CardView::setChildActive(std::string_view name, bool active) const {
  if (platform::Object* child = faceChild(name)) child->setActive(active);
}

void CardView::changeFace() {
  if (platform::Object* face = object().findChild("cardFace")) face->setActive(true);
  if (platform::Object* back = object().findChild("cardBack")) back->setActive(false);
}

void CardView::onRotationCompleted() {
  // The face is turned up before the event goes out, so listeners already find the card showing.
  changeFace();
  mRotationComplete.raise(this);
}

void CardView::setSelected(bool selected) {
  setChildActive("colorTint", selected);
  mSelected = selected;
  state = selected;
}

bool CardView::select() {
  // With selecting off, a tap changes nothing and just reports the current state.
  if (!mSelectable) return state;
  state = !state;
  setChildActive("colorTint", state);
  mSelected = state;
  return state;
}

void CardView::showJokerIcon() {
  setChildActive("jokerIcon", true);
}

}  // namespace rummy::table
