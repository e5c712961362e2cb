/*
 * Builds shapes as closures that return a signed distance, each with a bounding box and a flag for
 * whether the distance is a bound. Primitives capture their measurements by value; combinators
 * move the input distance functions into a new closure and derive its box and flag. Nested shapes
 * thus form a tree that runs again for each point asked. A box must not be smaller than its shape,
 * or a fill misses pixels.
 */
#include "art/Shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rummy::art {
namespace {

float length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

Bounds merge(Bounds a, Bounds b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

Shape circle(float cx, float cy, float radius) {
  return {[=](float x, float y) { return length(x - cx, y - cy) - radius; },
          {cx - radius, cy - radius, cx + radius, cy + radius},
          true};
}

Shape ellipse(float cx, float cy, float rx, float ry) {
  // Distance estimate that is exact on the axes and good near the edge, which is all coverage needs.
  return {[=](float x, float y) {
            float px = (x - cx) / rx, py = (y - cy) / ry;
            // k0 is 1 on the edge, and k1 scales the result back to pixels. With rx = 4, ry = 2
            // and a point 6 right of the centre, k0 = 1.5 and k1 = 0.375, giving 1.5 * 0.5 / 0.375
            // = 2.
            float k0 = length(px, py);
            float k1 = length(px / rx, py / ry);
            // k1 reaches zero at the centre, where the division would give NaN; the shorter radius
            // is the depth there.
            if (k1 < 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.0f) / k1;
          },
          {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape roundedRect(float x0, float y0, float x1, float y1, float radius) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return {[=](float x, float y) {
            float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
            // The first term counts outside the inner box, the second inside it. For 0..10 by 0..6
            // with radius 1, the centre has q = (-4, -2), so the result is 0 - 2 - 1 = -3.
            return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
          },
          {x0, y0, x1, y1},
          true};
}

Shape capsule(Point a, Point b, float radius) {
  return {[=](float x, float y) {
            float px = x - a.x, py = y - a.y, ex = b.x - a.x, ey = b.y - a.y;
            float denom = ex * ex + ey * ey;
            // The clamp makes the round ends. When a and b coincide, h is 0 and the capsule
            // becomes a circle.
            float h = denom > 0 ? std::clamp((px * ex + py * ey) / denom, 0.0f, 1.0f) : 0.0f;
            return length(px - ex * h, py - ey * h) - radius;
          },
          {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::max(a.x, b.x) + radius,
           std::max(a.y, b.y) + radius},
          true};
}

Shape polygon(std::vector<Point> v) {
  // No points cover nothing.
  if (v.empty()) return {[](float, float) { return std::numeric_limits<float>::max(); }, {}};
  Bounds box{v[0].x, v[0].y, v[0].x, v[0].y};
  for (const Point& p : v) box = merge(box, {p.x, p.y, p.x, p.y});
  // Each edge from a vertex to the one before it, with its squared length worked out once.
  struct Edge {
    float x, y, ex, ey, length2, endY;
  };
  std::vector<Edge> edges;
  // j starts at the last point, so the first edge closes the outline.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    edges.push_back({v[i].x, v[i].y, ex, ey, ex * ex + ey * ey, v[j].y});
  }
  return {[edges = std::move(edges)](float x, float y) {
            float d = (x - edges[0].x) * (x - edges[0].x) + (y - edges[0].y) * (y - edges[0].y);
            float s = 1.0f;
            for (const Edge& e : edges) {
              float wx = x - e.x, wy = y - e.y;
              // The nearest point of the edge, dividing only when it lies between the ends.
              float along = wx * e.ex + wy * e.ey;
              float h = e.length2 <= 0       ? std::clamp(along / e.length2, 0.0f, 1.0f)
                        : along <= 0         ? 0.0f
                        : along >= e.length2 ? 1.0f
                                             : along / e.length2;
              float bx = wx - e.ex * h, by = wy - e.ey * h;
              d = std::min(d, bx * bx + by * by);
              // An edge to the right of the point and level with it flips the sign, so an odd
              // count means inside. Each edge's y range includes its lower end but not its upper,
              // so a vertex level with the point is not counted twice.
              bool c1 = y >= e.y, c2 = y<e.endY, c3 = e.ex * wy> e.ey * wx;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          box, true};
}

Shape ring(float cx, float cy, float radius, float width) {
  return {[=](float x, float y) { return std::abs(length(x - cx, y - cy) - radius) - width / 2; },
          {cx - radius - width, cy - radius - width, cx + radius + width, cy + radius + width},
          true};
}

Shape unite(Shape a, Shape b) {
  Bounds box = merge(a.bounds, b.bounds);
  bool bound = a.distanceIsBound && b.distanceIsBound;
  return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
            return std::min(a(x, y), b(x, y));
          },
          box, bound};
}

Shape intersect(Shape a, Shape b) {
  // Boxes that do not overlap give x0 > x1 or y0 > y1, which holds no pixels.
  Bounds box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
             std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
  bool bound = a.distanceIsBound && b.distanceIsBound;
  return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
            return std::max(a(x, y), b(x, y));
          },
          box, bound};
}

Shape subtract(Shape a, Shape b) {
  Bounds box = a.bounds;
  bool bound = a.distanceIsBound && b.distanceIsBound;
  return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
            return std::max(a(x, y), -b(x, y));
          },
          box, bound};
}

// Moves the edge along the distance, so a rounded rectangle's corner radius changes by `amount`
// too and the outlines stay parallel.
Shape inflate(Shape a, float amount) {
  Bounds box{a.bounds.x0 - amount, a.bounds.y0 - amount, a.bounds.x1 + amount, a.bounds.y1 + amount};
  return {[d = std::move(a.distance), amount](float x, float y) { return d(x, y) - amount; }, box,
          a.distanceIsBound};
}

// Maps the pixel back to unit coordinates, then multiplies the distance by `scale` to return to
// pixels. `scale` must be above zero. Upside down is a half turn, negating x and y, so the box's
// ends swap.
Shape place(Shape unit, float cx, float cy, float scale, bool upsideDown) {
  Bounds u = unit.bounds;
  Bounds box = upsideDown
                   ? Bounds{cx - u.x1 * scale, cy - u.y1 * scale, cx - u.x0 * scale, cy - u.y0 * scale}
                   : Bounds{cx + u.x0 * scale, cy + u.y0 * scale, cx + u.x1 * scale, cy + u.y1 * scale};
  float sign = upsideDown ? -1.0f : 1.0f;
  return {[d = std::move(unit.distance), cx, cy, scale, sign](float x, float y) {
            return d(sign * (x - cx) / scale, sign * (y - cy) / scale) * scale;
          },
          box, unit.distanceIsBound};
}

Shape mirrored(Shape a, float axis) {
  Bounds box{2 * axis - a.bounds.x1, a.bounds.y0, 2 * axis - a.bounds.x0, a.bounds.y1};
  return {[d = std::move(a.distance), axis](float x, float y) { return d(2 * axis - x, y); }, box,
          a.distanceIsBound};
}

}  // namespace rummy::art
