#pragma once
// A 2D box for bounds tests (the hand's drop zone): `size` and `offset` in local units; a zero size takes
// the object's rectangle.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace rummy::platform {

class BoxCollider2D : public Component {
 public:
  Vec2 offset{};
  Vec2 size{};

  // Axis-aligned bounds in world (canvas) units.
  Rect bounds() const;
  bool containsPoint(Vec2 world) const { return bounds().contains(world); }
};

}  // namespace rummy::platform
