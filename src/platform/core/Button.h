#pragma once
// A tappable control: raises `onClick` on a tap while interactable. It tints the `Image` on its object
// while pressed and greys it while not interactable. Needs a raycast target on its object or below.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Pointer.h"

namespace rummy::platform {

class Image;

class Button : public Component, public TapHandler, public PressHandler {
 public:
  Event<> onClick;
  Color normalTint = colors::WHITE;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};

  bool interactable() const { return mInteractable; }
  void setInteractable(bool interactable);
  // The colour given to the image's `color` when the button was added or the base colour set.
  void setBaseColor(Color c);

  void onTap(const PointerEvent& event) override;
  void onPointerDown(const PointerEvent& event) override;
  void onPointerUp(const PointerEvent& event) override;

 protected:
  void awake() override;

 private:
  void applyTint();
  Image* mImage = nullptr;
  Color mBase = colors::WHITE;
  bool mInteractable = true;
  bool mPressed = false;
};

}  // namespace rummy::platform
