#pragma once
// A picture filling its object's rectangle: a sprite tinted by `color`, or, without a sprite, a shape in
// that colour (rectangle, rounded rectangle, ellipse, ring). A radial fill shows only the part of the
// picture swept from the top by `fillAmount` (0..1), as the turn rings do. An image is a raycast target
// unless `raycastTarget` is off.

#include "platform/core/Component.h"
#include "platform/core/DrawList.h"
#include "platform/core/Math.h"
#include "platform/core/Texture.h"

namespace rummy::platform {

class Image : public Component {
 public:
  Image() : Component(ComponentRole::Image) {}

  enum class FillMethod { None, Radial };

  Sprite sprite;
  Color color = colors::WHITE;
  ShapeKind shape = ShapeKind::Rectangle;  // used without a sprite
  float cornerRadius = 0;                  // canvas units (rounded rectangle)
  float ringThickness = 10;                // canvas units (ring)
  FillMethod fillMethod = FillMethod::None;
  bool fillClockwise = true;
  bool raycastTarget = true;
  bool preserveAspect = false;  // fit the sprite inside the rectangle
  // The picture looks the same at every angle about its centre (a round glow): turning it changes no
  // pixel, so the draw list leaves its angle out and a spin alone never redraws the window.
  bool turnsUnseen = false;

  float fillAmount() const { return mFillAmount; }
  void setFillAmount(float amount);  // clamped to 0..1

  // Sets the sprite and, when the object has no size yet, the size to the sprite's pixels.
  void setSprite(Sprite s);

 private:
  float mFillAmount = 1;
};

}  // namespace rummy::platform
