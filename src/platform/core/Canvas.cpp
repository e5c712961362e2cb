#include "platform/core/Canvas.h"

#include <algorithm>

namespace rummy::platform {

void Canvas::setReferenceResolution(Vec2 reference) {
  if (reference.x <= 0 || reference.y <= 0 || reference == mReference) return;
  mReference = reference;
}

void Canvas::setScreenSize(Vec2 pixels) {
  if (pixels.x <= 0 || pixels.y <= 0 || pixels == mScreen) return;
  mScreen = pixels;
}

float Canvas::scale() const {
  return std::min(mScreen.x / mReference.x, mScreen.y / mReference.y);
}

Vec2 Canvas::screenToCanvas(Vec2 pixel) const {
  float s = scale();
  return {(pixel.x - mScreen.x / 2) / s, -(pixel.y - mScreen.y / 2) / s};
}

Vec2 Canvas::canvasToScreen(Vec2 canvas) const {
  float s = scale();
  return {canvas.x * s + mScreen.x / 2, -canvas.y * s + mScreen.y / 2};
}

Rect Canvas::visibleArea() const {
  float s = scale();
  float w = mScreen.x / s, h = mScreen.y / s;
  return {-w / 2, -h / 2, w, h};
}

}  // namespace rummy::platform
