#pragma once
// The reference canvas: 1920 x 1080 units by default, scaled uniformly to fit the window and centred,
// with letterboxing. Canvas origin is the centre of the window, y up; window pixels have their origin at
// the top left, y down. Drawing and pointer input are clipped to the reference area: the bands of a
// window of another shape stay empty (objects parked off the canvas neither show nor take taps there).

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
  // The reference area in whole window pixels (the band-free part of the window).
  PixelRect referencePixels() const;

 private:
  Vec2 mReference{REFERENCE_WIDTH, REFERENCE_HEIGHT};
  Vec2 mScreen{1280, 720};
};

}  // namespace rummy::platform
