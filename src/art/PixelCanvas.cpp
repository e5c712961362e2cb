#include "art/PixelCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace rummy::art {
namespace {

// Clamping comes before the half is added, so 255 becomes 255.5 and truncates to 255 instead of
// overflowing the byte. In between it rounds to the nearest value: 127.5 gives 128.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// `mix` from one colour towards another, with the channels held as floats so that a gradient's loop does
// not convert them at every pixel (the sums are the same as `mix`'s).
struct ColourRamp {
  float base[4], delta[4];

  ColourRamp(Rgba a, Rgba b)
      : base{static_cast<float>(a.r), static_cast<float>(a.g), static_cast<float>(a.b),
             static_cast<float>(a.a)},
        delta{static_cast<float>(b.r - a.r), static_cast<float>(b.g - a.g), static_cast<float>(b.b - a.b),
              static_cast<float>(b.a - a.a)} {}

  Rgba at(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    return {toByte(base[0] + delta[0] * t), toByte(base[1] + delta[1] * t), toByte(base[2] + delta[2] * t),
            toByte(base[3] + delta[3] * t)};
  }
};

// How far a distance may be off by its float rounding. Runs decided by one distance stop this much short of
// where the per-pixel rule would change its answer, so each of their pixels comes out as it would alone.
constexpr float RUN_MARGIN = 1.0f / 64;

// Source-over of `c` at alpha `sa` (0..1] onto the pixel at `p`.
void blendPixel(std::uint8_t* p, Rgba c, float sa) {
  if (p[3] == 255) {
    // Onto an opaque pixel (most of a picture once its ground is laid) the result stays opaque: a plain mix.
    const float keep = 1 - sa;
    p[0] = toByte(c.r * sa + p[0] * keep);
    p[1] = toByte(c.g * sa + p[1] * keep);
    p[2] = toByte(c.b * sa + p[2] * keep);
    return;
  }
  float da = p[3] / 255.0f;
  float oa = sa + da * (1 - sa);
  auto channel = [&](std::uint8_t s, std::uint8_t d) { return toByte((s * sa + d * da * (1 - sa)) / oa); };
  p[0] = channel(c.r, p[0]);
  p[1] = channel(c.g, p[1]);
  p[2] = channel(c.b, p[2]);
  p[3] = toByte(oa * 255.0f);
}

float alphaAt(Rgba c, float coverage) {
  return c.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
}

void put(std::uint8_t* p, Rgba c) {
  std::memcpy(p, &c, 4);
}

// The gradients are named types, so a fill can call them inline rather than through `Paint`.
struct LinearGradient {
  float x0, y0, dx, dy, len2;
  ColourRamp ramp;
  Rgba operator()(float x, float y) const { return ramp.at(((x - x0) * dx + (y - y0) * dy) / len2); }
};

struct RadialGradient {
  float cx, cy, radius;
  ColourRamp ramp;
  Rgba operator()(float x, float y) const {
    // hypotf's own result (it sums the squares in double) without the call, which a full-picture gradient
    // makes half a million times.
    const double dx = x - cx, dy = y - cy;
    return ramp.at(static_cast<float>(std::sqrt(dx * dx + dy * dy)) / radius);
  }
};

// One colour over whole covered runs. Onto opaque pixels the result depends on the old channel value only,
// so it is looked up in a table made the first time such a pixel is met.
class SolidRun {
 public:
  explicit SolidRun(Rgba c) : mColor(c), mAlpha(c.a / 255.0f) {}

  void edge(std::uint8_t* p, float coverage) const {
    const float sa = alphaAt(mColor, coverage);
    if (sa > 0) blendPixel(p, mColor, sa);
  }

  void covered(std::uint8_t* p, int count) {
    if (mColor.a == 255) {
      for (int i = 0; i < count; ++i) put(p + 4 * i, mColor);
      return;
    }
    if (mColor.a == 0) return;
    for (int i = 0; i < count; ++i, p += 4) {
      // Grounds come in runs of one colour: the last pixel's answer often serves again.
      std::uint32_t ground;
      std::memcpy(&ground, p, 4);
      if (mHasLast && ground == mLastGround) {
        std::memcpy(p, &mLastResult, 4);
        continue;
      }
      if (p[3] == 255) {
        const auto& table = overOpaque();
        p[0] = table[0][p[0]];
        p[1] = table[1][p[1]];
        p[2] = table[2][p[2]];
      } else {
        blendPixel(p, mColor, mAlpha);
      }
      mHasLast = true;
      mLastGround = ground;
      std::memcpy(&mLastResult, p, 4);
    }
  }

 private:
  using Table = std::array<std::array<std::uint8_t, 256>, 3>;

  const Table& overOpaque() {
    if (!mOverOpaque) {
      mOverOpaque.emplace();
      for (int v = 0; v < 256; ++v) {
        std::uint8_t p[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                             static_cast<std::uint8_t>(v), 255};
        blendPixel(p, mColor, mAlpha);
        for (int channel = 0; channel < 3; ++channel) (*mOverOpaque)[channel][v] = p[channel];
      }
    }
    return *mOverOpaque;
  }

  Rgba mColor;
  float mAlpha;
  std::optional<Table> mOverOpaque;
  bool mHasLast = false;
  std::uint32_t mLastGround = 0, mLastResult = 0;
};

// A paint evaluated at every pixel it reaches. It is held by value, so that the pixel writes are not taken
// to change it.
template <class PaintAt>
class PaintedRun {
 public:
  PaintedRun(PaintAt paint, float y) : mPaint(paint), mY(y) {}

  void edge(std::uint8_t* p, float coverage, int x) const {
    const Rgba c = mPaint(x + 0.5f, mY);
    const float sa = alphaAt(c, coverage);
    if (sa > 0) blendPixel(p, c, sa);
  }

  void covered(std::uint8_t* p, int count, int x) const {
    for (int i = 0; i < count; ++i, p += 4) {
      const Rgba c = mPaint(x + i + 0.5f, mY);
      if (c.a == 255)
        put(p, c);
      else if (c.a > 0)
        blendPixel(p, c, c.a / 255.0f);
    }
  }

 private:
  PaintAt mPaint;
  float mY;
};

}  // namespace

Rgba mix(Rgba a, Rgba b, float t) {
  return ColourRamp(a, b).at(t);
}

Rgba shade(Rgba c, float factor) {
  return {toByte(c.r * factor), toByte(c.g * factor), toByte(c.b * factor), c.a};
}

Rgba withAlpha(Rgba c, std::uint8_t alpha) {
  return {c.r, c.g, c.b, alpha};
}

Paint linearGradient(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1) {
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  return LinearGradient{x0, y0, dx, dy, len2, ColourRamp(c0, c1)};
}

Paint radialGradient(float cx, float cy, float radius, Rgba inner, Rgba outer) {
  return RadialGradient{cx, cy, radius, ColourRamp(inner, outer)};
}

PixelCanvas::PixelCanvas(int width, int height, Rgba background)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height * 4) {
  for (size_t i = 0; i < mPixels.size(); i += 4) put(&mPixels[i], background);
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
  put(&mPixels[(static_cast<size_t>(y) * mWidth + x) * 4], c);
}

void PixelCanvas::blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  const float sa = alphaAt(c, coverage);
  if (sa > 0) blendPixel(&mPixels[(static_cast<size_t>(y) * mWidth + x) * 4], c, sa);
}

PixelCanvas::PixelBox PixelCanvas::boxOf(Bounds b) const {
  return {std::max(0, static_cast<int>(std::floor(b.x0)) - 1),
          std::max(0, static_cast<int>(std::floor(b.y0)) - 1),
          std::min(mWidth - 1, static_cast<int>(std::ceil(b.x1)) + 1),
          std::min(mHeight - 1, static_cast<int>(std::ceil(b.y1)) + 1)};
}

// Walks the shape's box row by row. A pixel's coverage is 0.5 - distance at its centre, clamped to 0..1;
// `makeRun(y)` gives the row's painter, told of each partly covered pixel (`edge`) and of each run of wholly
// covered ones (`covered`). With a bounding distance one value settles a run of pixels either side of the
// edge; otherwise every pixel's distance is asked.
template <class MakeRun>
void PixelCanvas::scan(const Shape& shape, MakeRun makeRun) {
  const auto [x0, y0, x1, y1] = boxOf(shape.bounds);
  for (int y = y0; y <= y1; ++y) {
    const float cy = y + 0.5f;
    auto run = makeRun(y);
    std::uint8_t* row = &mPixels[static_cast<size_t>(y) * mWidth * 4];
    for (int x = x0; x <= x1;) {
      const float d = shape.distance(x + 0.5f, cy);
      if (shape.distanceIsBound) {
        // The next pixels along the row are at most one more or less away each.
        const float spare = std::abs(d) - 0.5f - RUN_MARGIN;
        if (spare >= 0) {
          const int count = 1 + static_cast<int>(std::min(spare, static_cast<float>(x1 - x)));
          if (d < 0) run.covered(row + 4 * x, count, x);
          x += count;
          continue;
        }
      }
      if (0.5f - d > 0) run.edge(row + 4 * x, 0.5f - d, x);
      ++x;
    }
  }
}

void PixelCanvas::fill(const Shape& shape, Rgba color) {
  if (color.a == 0) return;
  SolidRun solid(color);
  struct Run {
    SolidRun& solid;
    void edge(std::uint8_t* p, float coverage, int) const { solid.edge(p, coverage); }
    void covered(std::uint8_t* p, int count, int) const { solid.covered(p, count); }
  };
  scan(shape, [&](int) { return Run{solid}; });
}

void PixelCanvas::fill(const Shape& shape, const Paint& paint) {
  if (const auto* gradient = paint.target<LinearGradient>()) {
    if (gradient->dx == 0) {
      // Across the rows only: one colour a row.
      struct Row {
        SolidRun solid;
        void edge(std::uint8_t* p, float coverage, int) const { solid.edge(p, coverage); }
        void covered(std::uint8_t* p, int count, int) { solid.covered(p, count); }
      };
      scan(shape, [&](int y) { return Row{SolidRun((*gradient)(0.5f, y + 0.5f))}; });
      return;
    }
    scan(shape, [&](int y) { return PaintedRun<LinearGradient>(*gradient, y + 0.5f); });
    return;
  }
  if (const auto* gradient = paint.target<RadialGradient>()) {
    scan(shape, [&](int y) { return PaintedRun<RadialGradient>(*gradient, y + 0.5f); });
    return;
  }
  auto call = [&paint](float x, float y) { return paint(x, y); };
  scan(shape, [&](int y) { return PaintedRun<decltype(call)>(call, y + 0.5f); });
}

Bounds PixelCanvas::strokeBounds(const Shape& shape, float width) {
  const Bounds b = shape.bounds;
  return {b.x0 - width, b.y0 - width, b.x1 + width, b.y1 + width};
}

void PixelCanvas::stroke(const Shape& shape, float width, Rgba color) {
  float half = width / 2;
  fill(Shape{[d = shape.distance, half](float x, float y) { return std::abs(d(x, y)) - half; },
             strokeBounds(shape, width), shape.distanceIsBound},
       color);
}

void PixelCanvas::fillAndStroke(const Shape& shape, Rgba color, float width, Rgba line) {
  // Each pixel gets the fill's blend and then the stroke's, as the two passes would give it, from one
  // distance. Runs are settled by the stroke's distance, |d| - width / 2: where that is out of reach the
  // fill is too, wholly in or out.
  const float half = width / 2;
  const PixelBox inner = boxOf(shape.bounds);
  const auto [x0, y0, x1, y1] = boxOf(strokeBounds(shape, width));
  SolidRun body(color), edge(line);
  for (int y = y0; y <= y1; ++y) {
    const float cy = y + 0.5f;
    const bool bodyRow = y >= inner.y0 && y <= inner.y1;
    std::uint8_t* row = &mPixels[static_cast<size_t>(y) * mWidth * 4];
    for (int x = x0; x <= x1;) {
      const float d = shape.distance(x + 0.5f, cy);
      const float lineDistance = std::abs(d) - half;
      if (shape.distanceIsBound) {
        const float spare = lineDistance - 0.5f - RUN_MARGIN;
        if (spare >= 0) {
          const int count = 1 + static_cast<int>(std::min(spare, static_cast<float>(x1 - x)));
          const int from = std::max(x, inner.x0), to = std::min(x + count - 1, inner.x1);
          if (d < 0 && bodyRow && from <= to) body.covered(row + 4 * from, to - from + 1);
          x += count;
          continue;
        }
      }
      std::uint8_t* p = row + 4 * x;
      if (bodyRow && x >= inner.x0 && x <= inner.x1 && 0.5f - d > 0) body.edge(p, 0.5f - d);
      if (0.5f - lineDistance > 0) edge.edge(p, 0.5f - lineDistance);
      ++x;
    }
  }
}

void PixelCanvas::draw(const PixelCanvas& src, int x, int y) {
  // Only the part of `src` that lands on this canvas.
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int sx1 = std::min(src.width(), mWidth - x), sy1 = std::min(src.height(), mHeight - y);
  for (int sy = sy0; sy < sy1; ++sy) {
    const std::uint8_t* from = &src.mPixels[(static_cast<size_t>(sy) * src.mWidth + sx0) * 4];
    std::uint8_t* to = &mPixels[(static_cast<size_t>(sy + y) * mWidth + sx0 + x) * 4];
    for (int sx = sx0; sx < sx1; ++sx, from += 4, to += 4) {
      if (from[3] == 255)
        std::memcpy(to, from, 4);
      else if (from[3] > 0)
        blendPixel(to, {from[0], from[1], from[2], from[3]}, from[3] / 255.0f);
    }
  }
}

PixelCanvas PixelCanvas::rotated180() const {
  PixelCanvas out;
  out.mWidth = mWidth;
  out.mHeight = mHeight;
  out.mPixels.resize(mPixels.size());
  const size_t count = mPixels.size() / 4;
  for (size_t i = 0; i < count; ++i) std::memcpy(&out.mPixels[(count - 1 - i) * 4], &mPixels[i * 4], 4);
  return out;
}

}  // namespace rummy::art
