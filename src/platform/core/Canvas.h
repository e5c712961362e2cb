#pragma once
// The reference canvas: 1920 x 1080 units by default, scaled uniformly to fit the window and centred,
// with letterboxing. Canvas origin is the centre of the window, y up; window pixels have their origin at
// the top left, y down. Drawing and pointer input are clipped to the reference area: the bands of a
// window of another shape stay empty (objects parked off the canvas neither show nor take taps there).

#include <algorithm>

#include "platform/core/DrawList.h"
#include "platform/core/Math.h"

namespace rummy::platform {

class Canvas {
 public:
  static constexpr float REFERENCE_WIDTH = 1920;
  static constexpr float REFERENCE_HEIGHT = 1080;

  Vec2 referenceResolution() const { return mReference; }
  void setReferenceResolution(Vec2 reference);
  // Window size in pixels (backends set it, and again on every resize).
  Vec2 screenSize() const { return mScreen; }
  void setScreenSize(Vec2 pixels);
  float screenAspect() const { return mScreen.y > 0 ? mScreen.x / mScreen.y : 0; }

  // Pixels per canvas unit.
  float scale() const;
  Vec2 screenToCanvas(Vec2 pixel) const;
  Vec2 canvasToScreen(Vec2 canvas) const;
  // The part of the canvas that the window shows (at least the reference area).
  Rect visibleArea() const;
  // The reference area in canvas units, centred on the origin.
  Rect referenceArea() const;

  // How wide a fingertip is, in window pixels; 0 (the default) where the pointer is a mouse. A touch
  // backend sets it, so that what must be touched can be laid out for a finger.
  void setFingertipPixels(float pixels) { mFingertipPixels = std::max(pixels, 0.0f); }
  // The same in canvas units.
  float fingertip() const;
  // The reference area in whole window pixels (the band-free part of the window).
  PixelRect referencePixels() const;

 private:
  Vec2 mReference{REFERENCE_WIDTH, REFERENCE_HEIGHT};
  Vec2 mScreen{1280, 720};
  float mFingertipPixels = 0;
};

}  // namespace rummy::platform
