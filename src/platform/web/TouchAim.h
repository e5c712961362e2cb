#pragma once
// Where a fingertip lands. On a phone the game's buttons and cards are smaller than a finger (a button
// 31 CSS px high in landscape, the sound toggle 17 in portrait, a card's strip in the hand 27 wide), so a
// touch that hits nothing that takes touches is moved to the nearest point, within `reach`, of something
// that does, seen through whatever covers it (a dialog's panel still covers the table). A touch that hits
// a target squarely stays where it is, so a target grows only into the free space around it and never
// into its neighbour; the layout stays the one the desktop has.

#include "platform/core/Math.h"

namespace rummy::platform {

class InputRouter;
class Object;

struct TouchAim {
  // True when `hit` or an object above it takes a press, a tap or a drag.
  static bool takesTouch(const Object* hit);
  // The point a touch at `canvasPoint` is meant for; `reach` in canvas units.
  static Vec2 aim(const InputRouter& input, Vec2 canvasPoint, float reach);
};

}  // namespace rummy::platform
