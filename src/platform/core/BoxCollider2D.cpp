/*
 * Computes the world-space box that encloses the collider after its object's transform.
 */
#include "platform/core/BoxCollider2D.h"

#include <algorithm>

#include "platform/core/Object.h"

namespace rummy::platform {

Rect BoxCollider2D::bounds() const {
  // Both sides must be positive, otherwise the object's whole size is used.
  Vec2 s = size.x > 0 && size.y > 0 ? size : object().size();
  Affine2 m = object().worldMatrix();
  // Rotation can make any corner the extreme one: a 2 by 2 box turned 45 degrees spans about 2.83.
  Vec2 corners[4] = {m.apply(offset + Vec2{-s.x / 2, -s.y / 2}), m.apply(offset + Vec2{s.x / 2, -s.y / 2}),
                     m.apply(offset + Vec2{s.x / 2, s.y / 2}), m.apply(offset + Vec2{-s.x / 2, s.y / 2})};
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace rummy::platform
