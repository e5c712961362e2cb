/*
 * Holds an RGBA picture in memory and the colour arithmetic that paints into it. Both fill
 * overloads and stroke end in one loop, which asks the shape for its distance and the paint for
 * its colour at a pixel's centre, then passes the two to blend. The canvas draw goes through blend
 * as well, so clipping and transparency are settled in one place. Colours are worked out as floats
 * and return to bytes through toByte.
 */
#include "art/PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace rummy::art {
namespace {

// Clamping comes before the half is added, so 255 becomes 255.5 and truncates to 255 instead of
// overflowing the byte. In between it rounds to the nearest value: 127.5 gives 128.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

Rgba mix(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {toByte(a.r + (b.r - a.r) * t), toByte(a.g + (b.g - a.g) * t), toByte(a.b + (b.b - a.b) * t),
          toByte(a.a + (b.a - a.a) * t)};
}

Rgba shade(Rgba c, float factor) {
  return {toByte(c.r * factor), toByte(c.g * factor), toByte(c.b * factor), c.a};
}

Rgba withAlpha(Rgba c, std::uint8_t alpha) {
  return {c.r, c.g, c.b, alpha};
}

Paint linearGradient(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1) {
  float dx = x1 - x0, dy = y1 - y0;
  // The floor keeps two coinciding end points from dividing by zero. The paint projects a point
  // onto the line between the ends, and mix clamps whatever falls beyond them.
  float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  return [=](float x, float y) { return mix(c0, c1, ((x - x0) * dx + (y - y0) * dy) / len2); };
}

Paint radialGradient(float cx, float cy, float radius, Rgba inner, Rgba outer) {
  return [=](float x, float y) { return mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
}

PixelCanvas::PixelCanvas(int width, int height, Rgba background)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height * 4) {
  for (size_t i = 0; i < mPixels.size(); i += 4) {
    mPixels[i] = background.r;
    mPixels[i + 1] = background.g;
    mPixels[i + 2] = background.b;
    mPixels[i + 3] = background.a;
  }
}

std::vector<std::uint8_t> PixelCanvas::takePixels() {
  // With both sizes at zero, blend rejects any coordinate and fill has no pixels to loop over, so
  // nothing indexes the vector once it has been moved from.
  mWidth = mHeight = 0;
  return std::move(mPixels);
}

// Does no bounds check, like set: x and y must lie inside the canvas. Use blend for coordinates
// that may fall outside.
Rgba PixelCanvas::at(int x, int y) const {
  const std::uint8_t* p = &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelCanvas::set(int x, int y, Rgba c) {
  std::uint8_t* p = &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void PixelCanvas::blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  float sa = c.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  std::uint8_t* p = &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4];
  if (p[3] == 255) {
    // Onto an opaque pixel (most of a picture once its ground is laid) the result stays opaque: a plain mix.
    const float keep = 1 - sa;
    p[0] = toByte(c.r * sa + p[0] * keep);
    p[1] = toByte(c.g * sa + p[1] * keep);
    p[2] = toByte(c.b * sa + p[2] * keep);
    return;
  }
  float da = p[3] / 255.0f;
  // Straight alpha needs the weighted colours divided by the combined alpha. Opaque red at
  // coverage 0.5 on an empty pixel gives sa 0.5, da 0 and oa 0.5: the red stays at full strength
  // and alpha is stored as 128.
  float oa = sa + da * (1 - sa);
  auto channel = [&](std::uint8_t s, std::uint8_t d) { return toByte((s * sa + d * da * (1 - sa)) / oa); };
  p[0] = channel(c.r, p[0]);
  p[1] = channel(c.g, p[1]);
  p[2] = channel(c.b, p[2]);
  p[3] = toByte(oa * 255.0f);
}

void PixelCanvas::fill(const Shape& shape, Rgba color) {
  fill(shape, [color](float, float) { return color; });
}

void PixelCanvas::fill(const Shape& shape, const Paint& paint) {
  // The box is widened by a pixel for the soft edge and cut to the canvas, so shapes may hang over
  // the border.
  int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.x0)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.y0)) - 1);
  int x1 = std::min(mWidth - 1, static_cast<int>(std::ceil(shape.bounds.x1)) + 1);
  int y1 = std::min(mHeight - 1, static_cast<int>(std::ceil(shape.bounds.y1)) + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float cx = x + 0.5f, cy = y + 0.5f;
      // Treats the distance as a linear ramp one pixel wide: 0.5 inside is fully covered, on the
      // edge is half covered, 0.5 outside is left alone.
      float coverage = 0.5f - shape.distance(cx, cy);
      if (coverage <= 0) continue;
      blend(x, y, paint(cx, cy), coverage);
    }
  }
}

void PixelCanvas::stroke(const Shape& shape, float width, Rgba color) {
  Bounds b = shape.bounds;
  float half = width / 2;
  // Taking the absolute distance turns the edge into the middle of a band reaching half the width
  // to either side. The box grows by the whole width, more than the band needs.
  fill(Shape{[d = shape.distance, half](float x, float y) { return std::abs(d(x, y)) - half; },
             {b.x0 - width, b.y0 - width, b.x1 + width, b.y1 + width}},
       color);
}

void PixelCanvas::draw(const PixelCanvas& src, int x, int y) {
  for (int sy = 0; sy < src.height(); ++sy) {
    for (int sx = 0; sx < src.width(); ++sx) {
      Rgba c = src.at(sx, sy);
      // Parts of the source that fall outside this canvas are dropped by blend.
      if (c.a > 0) blend(x + sx, y + sy, c, 1.0f);
    }
  }
}

PixelCanvas PixelCanvas::rotated180() const {
  PixelCanvas out(mWidth, mHeight);
  for (int y = 0; y < mHeight; ++y)
    for (int x = 0; x < mWidth; ++x) out.set(mWidth - 1 - x, mHeight - 1 - y, at(x, y));
  return out;
}

}  // namespace rummy::art
