/*
 * Keeps the fill fraction within range and gives an unsized object its sprite's dimensions.
 */
#include "platform/core/Image.h"

#include <algorithm>

#include "platform/core/Object.h"

namespace rummy::platform {

void Image::setFillAmount(float amount) {
  mFillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::setSprite(Sprite s) {
  sprite = std::move(s);
  // A size with either dimension nonzero is kept.
  if (sprite.valid() && object().size() == Vec2{}) {
    Rect r = sprite.pixelRegion();
    object().setSize({r.width, r.height});
  }
}

}  // namespace rummy::platform
