#pragma once
// An RGBA8 picture that the art painters draw into before it becomes a texture. Shapes are signed distance
// fields, so every edge is anti-aliased by its coverage of the pixel and stays crisp at any size.

#include <cstdint>
#include <vector>

#include "art/Shape.h"

namespace rummy::art {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Linear blend of two colours, t = 0 gives a.
Rgba mix(Rgba a, Rgba b, float t);
// Multiplies the colour channels by `factor` (below 1 darkens, above 1 lightens), keeps alpha.
Rgba shade(Rgba c, float factor);
Rgba withAlpha(Rgba c, std::uint8_t alpha);

// Colour of a fill at a point, for gradients and patterns.
using Paint = std::function<Rgba(float x, float y)>;
Paint linearGradient(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1);
Paint radialGradient(float cx, float cy, float radius, Rgba inner, Rgba outer);

class PixelCanvas {
 public:
  PixelCanvas() = default;
  PixelCanvas(int width, int height, Rgba background = {0, 0, 0, 0});

  int width() const { return mWidth; }
  int height() const { return mHeight; }
  // Straight (not premultiplied) alpha, rows top to bottom, 4 bytes per pixel.
  const std::vector<std::uint8_t>& pixels() const { return mPixels; }
  // Hands the pixels over, leaving the canvas empty.
  std::vector<std::uint8_t> takePixels();
  Rgba at(int x, int y) const;
  void set(int x, int y, Rgba c);

  // Source-over blend of `c` with the given pixel coverage (0..1).
  void blend(int x, int y, Rgba c, float coverage);
  void fill(const Shape& shape, Rgba color);
  void fill(const Shape& shape, const Paint& paint);
  // An outline of `width` pixels centred on the shape's edge.
  void stroke(const Shape& shape, float width, Rgba color);
  // `fill` and then `stroke` of the same shape, asking each pixel's distance once.
  void fillAndStroke(const Shape& shape, Rgba color, float width, Rgba line);
  // Composites `src` with its top-left corner at (x, y).
  void draw(const PixelCanvas& src, int x, int y);

  PixelCanvas rotated180() const;

 private:
  // The pixels a fill of a shape with those bounds visits, inclusive.
  struct PixelBox {
    int x0, y0, x1, y1;
  };
  PixelBox boxOf(Bounds bounds) const;
  static Bounds strokeBounds(const Shape& shape, float width);
  template <class MakeRun>
  void scan(const Shape& shape, MakeRun makeRun);

  int mWidth = 0;
  int mHeight = 0;
  std::vector<std::uint8_t> mPixels;
};

}  // namespace rummy::art
