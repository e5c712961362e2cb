/*
 * Moves a touch that misses onto the nearest sampled point that would be handled. aim() probes
 * around it through the router's raycast, ring by ring outward, and takesTouch() judges each hit
 * by climbing its parents for an enabled tap, drag or press handler. Nothing is kept between
 * calls.
 */
#include "platform/web/TouchAim.h"

#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/InputRouter.h"
#include "platform/core/Object.h"
#include "platform/core/Pointer.h"

namespace rummy::platform {

namespace {

// Rings of probes from near to far; on each, directions every 22.5 degrees starting straight up (the
// hand's cards have free space above them).
constexpr int RINGS = 4;
constexpr int DIRECTIONS = 16;

}  // namespace

bool TouchAim::takesTouch(const Object* hit) {
  for (const Object* o = hit; o; o = o->parent())
    for (const auto& c : o->components())
      if (c->isActiveAndEnabled() &&
          (dynamic_cast<const TapHandler*>(c.get()) || dynamic_cast<const DragHandler*>(c.get()) ||
           dynamic_cast<const PressHandler*>(c.get())))
        return true;
  return false;
}

Vec2 TouchAim::aim(const InputRouter& input, Vec2 canvasPoint, float reach) {
  if (reach <= 0 || takesTouch(input.raycast(canvasPoint))) return canvasPoint;
  constexpr float TURN = 6.28318531f / DIRECTIONS;
  for (int ring = 1; ring <= RINGS; ++ring) {
    // With a reach of 40 the rings lie at 10, 20, 30 and 40, so the first probe that hits is on
    // the nearest ring.
    const float distance = reach * static_cast<float>(ring) / RINGS;
    for (int k = 0; k < DIRECTIONS; ++k) {
      const float angle = 1.57079633f + TURN * static_cast<float>(k);
      const Vec2 probe{canvasPoint.x + distance * std::cos(angle),
                       canvasPoint.y + distance * std::sin(angle)};
      if (takesTouch(input.raycast(probe))) return probe;
    }
  }
  // No probe found a target: the touch keeps its own place.
  return canvasPoint;
}

}  // namespace rummy::platform
