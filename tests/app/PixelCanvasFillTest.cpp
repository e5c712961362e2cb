// The canvas's fast fills against a plain per-pixel fill written here: every shape kind, stroke, fill and
// stroke in one pass, solid colours and paints, onto transparent, opaque and mixed grounds, partly off the
// canvas, give the same bytes. Also the shapes that claim a bounding distance keep it, compositing and
// turning match their per-pixel forms, and pictures painted on several threads at once are the ones painted
// alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "art/ArtCatalogue.h"
#include "art/PixelCanvas.h"
#include "art/SuitShapes.h"

namespace rummy::art {
namespace {

// The shapes' coordinates below are written for this size, many of them centred on 60, 40;
// changing it moves what falls off the edges.
constexpr int W = 120, H = 80;

// Rounds to nearest by adding a half and truncating. Clamping comes first, so the largest input
// becomes 255.5 and truncates to 255 instead of leaving the byte's range.
std::uint8_t byteOf(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Source-over of one pixel, as the canvas defines it.
void referenceBlend(PixelCanvas& c, int x, int y, Rgba s, float coverage) {
  if (x < 0 || y < 0 || x >= c.width() || y >= c.height()) return;
  // Coverage arrives unclamped: deep inside a shape 0.5 minus the distance is far above 1.
  float sa = s.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  // Leaves the pixel's bytes as they are, colour included. It also keeps the division by oa below
  // from meeting zero when source and ground are both clear.
  if (sa <= 0) return;
  Rgba d = c.at(x, y);
  // An opaque ground stays opaque and needs no division. The general formula agrees in exact
  // arithmetic, but its float rounding could give another byte, so this branch must stay separate.
  if (d.a == 255) {
    float keep = 1 - sa;
    c.set(x, y,
          {byteOf(s.r * sa + d.r * keep), byteOf(s.g * sa + d.g * keep), byteOf(s.b * sa + d.b * keep), 255});
    return;
  }
  // Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha. With
  // sa 0.5 and da 0.4, oa is 0.7, and a channel of 200 over 100 gives (100 + 20) / 0.7, stored as
  // 171.
  float da = d.a / 255.0f;
  float oa = sa + da * (1 - sa);
  auto channel = [&](std::uint8_t sc, std::uint8_t dc) {
    return byteOf((sc * sa + dc * da * (1 - sa)) / oa);
  };
  c.set(x, y, {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), byteOf(oa * 255.0f)});
}

// Every pixel of the shape's box asks its distance and its paint.
void referenceFill(PixelCanvas& c, const Shape& shape, const Paint& paint) {
  // The box grows by a pixel because coverage reaches half a pixel beyond the edge, then is cut to
  // the canvas. Bounds wholly to the left leave x1 below x0, so the loops do nothing.
  int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.x0)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.y0)) - 1);
  int x1 = std::min(c.width() - 1, static_cast<int>(std::ceil(shape.bounds.x1)) + 1);
  int y1 = std::min(c.height() - 1, static_cast<int>(std::ceil(shape.bounds.y1)) + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Sampled at the pixel's centre: a distance of -0.5 or less covers it fully, 0 covers half,
      // 0.2 gives 0.3, and 0.5 or more gives nothing.
      float coverage = 0.5f - shape.distance(x + 0.5f, y + 0.5f);
      if (coverage > 0) referenceBlend(c, x, y, paint(x + 0.5f, y + 0.5f), coverage);
    }
  }
}

// The stroke is the band within half the width on either side of the outline. At width 9 a point 3
// inside the edge gets 3 - 4.5 = -1.5 and is fully inked. The distance is captured by copy, so the
// result does not depend on the shape passed in.
Shape referenceStroke(const Shape& shape, float width) {
  Bounds b = shape.bounds;
  return {[d = shape.distance, half = width / 2](float x, float y) { return std::abs(d(x, y)) - half; },
          {b.x0 - width, b.y0 - width, b.x1 + width, b.y1 + width}};
}

// Holds a maker, not a canvas, so that the fast and the reference fill each start from their own
// equal copy.
struct Ground {
  std::string name;
  std::function<PixelCanvas()> make;
};

// Grounds in runs of one colour and pixel by pixel different, opaque, clear (transparent black among them)
// and in between.
std::vector<Ground> grounds() {
  auto noisy = [](bool opaque) {
    PixelCanvas c(W, H);
    // Seeded anew in each call, so two calls with the same argument give identical canvases.
    std::mt19937 random(7);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        auto v = [&] { return static_cast<std::uint8_t>(random() & 255); };
        // Blocks seven wide and five high step through alpha 0, 90, 255 and a random one. The
        // braces evaluate v() for every pixel, chosen or not, and in a fixed order.
        std::uint8_t alpha = opaque ? 255 : std::array<std::uint8_t, 4>{0, 90, 255, v()}[(x / 7 + y / 5) % 4];
        // Nine of every 27 columns share one colour, which gives runs; the others differ pixel by
        // pixel.
        c.set(x, y, (x / 9) % 3 == 0 ? Rgba{10, 20, 30, alpha} : Rgba{v(), v(), v(), alpha});
      }
    return c;
  };
  return {{"clear", [] { return PixelCanvas(W, H); }},
          {"opaque",
           [] {
             return PixelCanvas(W, H, {30, 120, 60, 255});
           }},
          {"opaque noise", [=] { return noisy(true); }},
          {"mixed noise", [=] { return noisy(false); }}};
}

struct NamedShape {
  std::string name;
  std::function<Shape()> make;
};

// The names serve only the failure messages. Beside ordinary shapes the list holds degenerate ones
// and ones partly or wholly off the canvas, and each new entry is taken up by both the fill test
// and the distance test.
std::vector<NamedShape> shapes() {
  auto star = [] {
    std::vector<Point> v;
    for (int i = 0; i < 10; ++i) {
      // Steps of a tenth of a turn with radii 34 and 12 in turn: the first point is at 94, 40, and
      // every second one is an inner corner.
      float a = i * 0.6283185f, r = i % 2 ? 12.0f : 34.0f;
      v.push_back({60 + r * std::cos(a), 40 + r * std::sin(a)});
    }
    return polygon(v);
  };
  return {
      {"circle", [] { return circle(50, 40, 30.3f); }},
      {"ellipse", [] { return ellipse(60, 40, 50, 22); }},
      {"rounded rect", [] { return roundedRect(5.5f, 8, 112, 70.25f, 14); }},
      {"rect filling the canvas", [] { return roundedRect(0, 0, W, H, 0); }},
      {"rounded rect, radius past its half", [] { return roundedRect(20, 20, 50, 40, 18); }},
      {"capsule",
       [] {
         return capsule({10, 12}, {104, 66}, 9.5f);
       }},
      {"capsule of one point",
       [] {
         // Both ends coincide, so the axis has length zero, where a projection onto it would
         // divide by zero unless handled.
         return capsule({40, 40}, {40, 40}, 20);
       }},
      {"star polygon", star},
      {"polygon with a repeated vertex",
       [] {
         // The repeated vertex makes an edge of length zero, the same hazard as the one-point
         // capsule.
         return polygon({{10, 10}, {100, 20}, {100, 20}, {60, 75}});
       }},
      {"polygon of no points", [] { return polygon({}); }},
      {"ring", [] { return ring(60, 40, 28, 7); }},
      {"unite", [] { return unite(circle(35, 40, 25), roundedRect(50, 10, 110, 60, 6)); }},
      {"intersect", [] { return intersect(circle(60, 40, 38), roundedRect(0, 0, W, 36, 0)); }},
      {"subtract", [] { return subtract(roundedRect(4, 4, 116, 76, 10), circle(60, 40, 24)); }},
      {"inflate", [=] { return inflate(star(), 3.5f); }},
      {"shrink", [] { return inflate(roundedRect(10, 10, 110, 70, 12), -6); }},
      {"place upside down", [] { return place(circle(0.2f, 0.3f, 0.6f), 60, 40, 40, true); }},
      {"mirrored",
       [] {
         return mirrored(capsule({5, 5}, {50, 70}, 6), 70);
       }},
      {"heart", [] { return suitShape(CardSymbols::Heart, 60, 40, 70); }},
      {"spade", [] { return suitShape(CardSymbols::Spade, 60, 40, 70, true); }},
      {"club", [] { return suitShape(CardSymbols::Club, 60, 40, 70); }},
      {"diamond", [] { return suitShape(CardSymbols::Diamond, 60, 40, 70); }},
      {"ellipse inside an exact union", [] { return unite(ellipse(40, 40, 30, 20), circle(80, 40, 25)); }},
      {"made by hand",
       [] {
         // This distance can change by up to 1.8 per unit of x (9 times 0.2), more than a true
         // distance can, so skipping pixels on its word would go wrong.
         return Shape{[](float x, float y) { return std::sin(x * 0.2f) * 9 + y - 40; }, {0, 0, W, H}};
       }},
      {"off the left and top", [] { return circle(-10, -5, 45); }},
      {"off the right and bottom", [] { return roundedRect(70, 30, 200, 150, 20); }},
      {"wholly off the canvas", [] { return circle(-100, 40, 20); }},
  };
}

struct NamedPaint {
  std::string name;
  std::function<Paint()> fast;       // what the painters pass
  std::function<Paint()> reference;  // the same colours worked out plainly
};

std::vector<NamedPaint> paints() {
  auto solid = [](Rgba c) -> Paint { return [c](float, float) { return c; }; };
  // The end colours differ in alpha too, so a gradient has to blend its opacity along with its
  // channels.
  Rgba top{250, 200, 90, 255}, bottom{20, 60, 160, 230};
  auto linear = [](float x0, float y0, Rgba c0, float x1, float y1, Rgba c1) -> Paint {
    // The floor on the squared length avoids dividing by zero when both ends are the same point.
    float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    // The position is the projection onto the gradient's line: from y 5 to y 70, y 37.5 gives 32.5
    // * 65 / 4225 = 0.5. Beyond the ends it leaves 0 to 1 and goes to mix as it is.
    return [=](float x, float y) { return mix(c0, c1, ((x - x0) * dx + (y - y0) * dy) / len2); };
  };
  // Opaque and translucent stripes, which a fill sees as neither one colour nor a gradient.
  Paint stripes = [](float x, float y) {
    // Diagonal bands by x + y: pixel 3, 3 is sampled at a sum of 7 and is opaque, pixel 4, 4 at 9
    // and has alpha 100.
    return Rgba{200, 30, 30, static_cast<std::uint8_t>(std::fmod(x + y, 16.0f) < 8 ? 255 : 100)};
  };
  return {
      {"solid",
       [=] {
         return solid({200, 40, 50, 255});
       },
       [=] {
         return solid({200, 40, 50, 255});
       }},
      {"translucent",
       [=] {
         return solid({255, 255, 255, 12});
       },
       [=] {
         return solid({255, 255, 255, 12});
       }},
      {"half",
       [=] {
         return solid({10, 240, 90, 128});
       },
       [=] {
         return solid({10, 240, 90, 128});
       }},
      {"vertical gradient", [=] { return linearGradient(0, 5, top, 0, 70, bottom); },
       [=] { return linear(0, 5, top, 0, 70, bottom); }},
      {"slanted gradient", [=] { return linearGradient(3, 0, top, 100, 77, bottom); },
       [=] { return linear(3, 0, top, 100, 77, bottom); }},
      {"radial gradient", [=] { return radialGradient(50, 30, 70, top, bottom); },
       [=] {
         // The share of the bottom colour is the distance from 50, 30 over the radius, reaching 1
         // at 70 away.
         return Paint([=](float x, float y) { return mix(top, bottom, std::hypot(x - 50, y - 30) / 70); });
       }},
      {"pattern", [=] { return stripes; }, [=] { return stripes; }},
  };
}

TEST(PixelCanvasFill, FastFillsGiveThePerPixelBytes) {
  for (const Ground& ground : grounds()) {
    for (const NamedShape& shape : shapes()) {
      for (const NamedPaint& paint : paints()) {
        SCOPED_TRACE(ground.name + " / " + shape.name + " / " + paint.name);
        PixelCanvas fast = ground.make(), expected = ground.make();
        fast.fill(shape.make(), paint.fast());
        referenceFill(expected, shape.make(), paint.reference());
        // The whole buffer is compared, so a stray write outside the shape fails as well.
        ASSERT_EQ(fast.pixels(), expected.pixels());
      }
      SCOPED_TRACE(ground.name + " / " + shape.name);
      // The solid-colour entry and strokes, thin and wide.
      for (Rgba color : {Rgba{240, 220, 30, 255}, Rgba{0, 0, 0, 70}, Rgba{9, 9, 9, 0}}) {
        // These two canvases are kept through both widths, so each later stroke or fill lands on
        // what the earlier ones left, and both sides must receive the same operations in the same
        // order.
        PixelCanvas fast = ground.make(), expected = ground.make();
        fast.fill(shape.make(), color);
        referenceFill(expected, shape.make(), [color](float, float) { return color; });
        ASSERT_EQ(fast.pixels(), expected.pixels()) << "fill alpha " << int(color.a);
        for (float width : {1.5f, 9.0f}) {
          fast.stroke(shape.make(), width, color);
          referenceFill(expected, referenceStroke(shape.make(), width),
                        [color](float, float) { return color; });
          ASSERT_EQ(fast.pixels(), expected.pixels()) << "stroke " << width << " alpha " << int(color.a);
          // Both in one pass, with an ink of another alpha.
          const Rgba ink{20, 30, 40, 200};
          fast.fillAndStroke(shape.make(), color, width, ink);
          // One pass must equal the fill followed by the stroke. The order matters because ink of
          // alpha 200 lets the fill show through where they overlap.
          referenceFill(expected, shape.make(), [color](float, float) { return color; });
          referenceFill(expected, referenceStroke(shape.make(), width), [ink](float, float) { return ink; });
          ASSERT_EQ(fast.pixels(), expected.pixels())
              << "fill and stroke " << width << " alpha " << int(color.a);
        }
      }
    }
  }
}

// Such a bound lets one sample speak for its surroundings: a distance of 10 is still at least 4
// six units away. Random pairs of points look for a shape that breaks this.
TEST(PixelCanvasFill, ShapesThatClaimABoundingDistanceChangeByAtMostTheDistanceMoved) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-30, 150), step(-6, 6);
  for (const NamedShape& shape : shapes()) {
    Shape s = shape.make();
    if (!s.distanceIsBound) continue;
    for (int i = 0; i < 4000; ++i) {
      float x = coordinate(random), y = coordinate(random), dx = step(random), dy = step(random);
      float change = std::abs(s.distance(x + dx, y + dy) - s.distance(x, y));
      // The slack is for float rounding only: a move of 3, 4 has length 5 and may change the
      // distance by at most about 5.0015.
      ASSERT_LE(change, std::hypot(dx, dy) * 1.0001f + 1e-3f) << shape.name << " at " << x << ", " << y;
    }
  }
}

TEST(PixelCanvasFill, CompositingAndTurningMatchTheirPerPixelForms) {
  // The largest channels are 36 * 7 = 252 and 22 * 11 = 242, so nothing wraps and every pixel has
  // its own colour; a misplaced one shows. Alpha cycles through clear, opaque and partial.
  PixelCanvas src(37, 23);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.set(x, y,
              {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11), 90,
               std::array<std::uint8_t, 3>{0, 255, 140}[(x + y) % 3]});
  PixelCanvas turned = src.rotated180();
  // The sizes are asserted first because the loop below reads the turned picture by the source's
  // coordinates.
  ASSERT_EQ(turned.width(), src.width());
  ASSERT_EQ(turned.height(), src.height());
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      ASSERT_EQ(turned.at(src.width() - 1 - x, src.height() - 1 - y), src.at(x, y)) << x << ", " << y;

  for (const Ground& ground : grounds()) {
    // In turn: wholly inside, cut at the left and top, cut at the right and bottom, and wholly
    // outside, since -50 + 37 is still negative and nothing may change.
    for (auto [x, y] : {std::pair{10, 20}, std::pair{-15, -9}, std::pair{100, 70}, std::pair{-50, 0}}) {
      PixelCanvas fast = ground.make(), expected = ground.make();
      fast.draw(src, x, y);
      for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx)
          if (src.at(sx, sy).a > 0) referenceBlend(expected, x + sx, y + sy, src.at(sx, sy), 1.0f);
      ASSERT_EQ(fast.pixels(), expected.pixels()) << ground.name << " at " << x << ", " << y;
    }
  }
}

TEST(PixelCanvasFill, PicturesPaintedOnSeveralThreadsAtOnceAreThoseOfOneThread) {
  const std::vector<std::string> names = {"title_backdrop", "card_joker",   "court_12_red",  "avatar_M04",
                                          "pips_H7",        "button_green", "card_back_red", "seat_panel"};
  // The reference pictures are painted one after another on this thread before any other thread
  // starts.
  std::vector<std::vector<std::uint8_t>> alone;
  for (const std::string& name : names) alone.push_back(paintPicture(name)->pixels());
  // Sized up front, so each thread writes only its own element and the vector never reallocates
  // under them.
  std::vector<std::vector<std::uint8_t>> together(names.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < names.size(); ++i)
    threads.emplace_back([&, i] { together[i] = paintPicture(names[i])->pixels(); });
  // Joining comes before the comparison, which reads what the threads wrote.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(together[i], alone[i]) << names[i];
}

}  // namespace
}  // namespace rummy::art
