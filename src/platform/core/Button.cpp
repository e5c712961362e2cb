/*
 * Turns pointer events into clicks and recolours the image whenever the pressed, interactable or
 * base colour state changes.
 */
#include "platform/core/Button.h"

#include "platform/core/Image.h"
#include "platform/core/Object.h"

namespace rummy::platform {

void Button::awake() {
  mImage = object().getComponent<Image>();
  if (mImage) mBase = mImage->color;
  applyTint();
}

void Button::setBaseColor(Color c) {
  mBase = c;
  applyTint();
}

void Button::setInteractable(bool interactable) {
  mInteractable = interactable;
  applyTint();
}

void Button::applyTint() {
  if (!mImage) return;
  // Disabled wins over pressed. The tint multiplies `mBase`, not the current colour, so repeated
  // calls do not darken the image further.
  Color tint = !mInteractable ? disabledTint : mPressed ? pressedTint : normalTint;
  mImage->color = mBase * tint;
}

void Button::onTap(const PointerEvent&) {
  if (mInteractable) onClick.raise();
}

void Button::onPointerDown(const PointerEvent&) {
  // Recorded even while not interactable.
  mPressed = true;
  applyTint();
}

void Button::onPointerUp(const PointerEvent&) {
  mPressed = false;
  applyTint();
}

}  // namespace rummy::platform
