#pragma once
// Shapes as signed distance fields in pixel units (negative inside) with a bounding box, so a fill only
// visits the pixels the shape can touch. Combinators build the suits, faces and pictures from primitives.
// Exact fields, and what min, max, negation and the other combinators make of them, change by at most one
// per pixel moved; a fill uses that to skip runs of pixels outside and to cover runs inside whole.

#include <functional>
#include <vector>

namespace rummy::art {

struct Point {
  float x = 0, y = 0;
};

struct Bounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Shape {
  std::function<float(float x, float y)> distance;
  Bounds bounds;
  // True when the distance changes by at most the distance moved (1-Lipschitz), so one value tells how far
  // the pixels around are from the edge. Set by the primitives with exact fields and kept by the combinators
  // when all their inputs have it; a shape built by hand is filled pixel by pixel.
  bool distanceIsBound = false;
};

Shape circle(float cx, float cy, float radius);
// An estimate, not an exact field: filled pixel by pixel.
Shape ellipse(float cx, float cy, float rx, float ry);
Shape roundedRect(float x0, float y0, float x1, float y1, float radius);
Shape capsule(Point a, Point b, float radius);
Shape polygon(std::vector<Point> points);
Shape ring(float cx, float cy, float radius, float width);

Shape unite(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
// Grows the shape by `amount` pixels (negative shrinks).
Shape inflate(Shape a, float amount);
// Places a shape drawn in unit coordinates: scaled by `scale`, optionally turned upside down, centred at
// (cx, cy).
Shape place(Shape unit, float cx, float cy, float scale, bool upsideDown = false);
// Mirror image about the vertical line x = axis.
Shape mirrored(Shape a, float axis);

}  // namespace rummy::art
