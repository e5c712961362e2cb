/*
 * Converts between window pixels and centred, y-up canvas units. Every conversion derives from
 * scale(), computed afresh from the two stored sizes, so a resize needs no further update.
 */
#include "platform/core/Canvas.h"

#include <algorithm>
#include <cmath>

namespace rummy::platform {

void Canvas::setReferenceResolution(Vec2 reference) {
  // Zero or negative sizes are ignored, because scale() divides by these.
  if (reference.x <= 0 || reference.y <= 0 || reference == mReference) return;
  mReference = reference;
}

void Canvas::setScreenSize(Vec2 pixels) {
  if (pixels.x <= 0 || pixels.y <= 0 || pixels == mScreen) return;
  mScreen = pixels;
}

float Canvas::scale() const {
  // The smaller ratio makes the whole reference area fit: 1920 x 1200 pixels give min(1, 1.11) =
  // 1, leaving 60-pixel bands above and below.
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

Rect Canvas::referenceArea() const {
  return {-mReference.x / 2, -mReference.y / 2, mReference.x, mReference.y};
}

PixelRect Canvas::referencePixels() const {
  Vec2 topLeft = canvasToScreen({-mReference.x / 2, mReference.y / 2});
  Vec2 bottomRight = canvasToScreen({mReference.x / 2, -mReference.y / 2});
  // Edges are rounded before subtracting, then clamped so rounding cannot pass the window's
  // border.
  int left = std::max(0, static_cast<int>(std::lround(topLeft.x)));
  int top = std::max(0, static_cast<int>(std::lround(topLeft.y)));
  int right = std::min(static_cast<int>(mScreen.x), static_cast<int>(std::lround(bottomRight.x)));
  int bottom = std::min(static_cast<int>(mScreen.y), static_cast<int>(std::lround(bottomRight.y)));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

float Canvas::fingertip() const {
  const float s = scale();
  return s > 0 ? mFingertipPixels / s : 0;
}

Rect Canvas::visibleArea() const {
  float s = scale();
  // The tighter axis equals the reference size; the other includes the bands.
  float w = mScreen.x / s, h = mScreen.y / s;
  return {-w / 2, -h / 2, w, h};
}

}  // namespace rummy::platform
