/*
 * Checks scaleSprite, which resizes a region of an RGBA picture into packed ARGB pixels and
 * reports a band of opaque rows. Small pictures with results worked out by hand come first; then
 * noisy ones are compared with reference, a slow version that computes each pixel by itself. The
 * comparison is exact, so a change to the rounding in the scaler has to be made in reference too.
 * The tests reach the scaler through scale, which supplies the output buffer.
 */
#include "platform/sdl/SpriteScaling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using namespace rummy::platform;

namespace {

using Rgba = std::array<int, 4>;

// Holds only the visible part: width is that part's width, and at() counts from its top left
// corner.
struct Scaled {
  int width = 0;
  std::vector<std::uint32_t> argb;
  OpaqueRows opaque;
  // Takes the packed ARGB value apart and returns it in the order red, green, blue, alpha, the
  // order of the source bytes.
  Rgba at(int x, int y) const {
    const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255),
            static_cast<int>(p >> 24)};
  }
};

// width and height are the size the whole region would be scaled to, and visible is the part of
// that result to produce. The buffer has no padding, so its rows are visible.width * 4 bytes
// apart.
Scaled scale(const std::vector<std::uint8_t>& source, int sourceWidth, PixelRegion region, int width,
             int height, PixelRegion visible) {
  Scaled out{visible.width,
             std::vector<std::uint32_t>(static_cast<std::size_t>(visible.width) * visible.height),
             {}};
  out.opaque = scaleSprite(source, sourceWidth, region, width, height, visible,
                           {reinterpret_cast<std::uint8_t*>(out.argb.data()), visible.width * 4});
  return out;
}

// The scaling written pixel by pixel, the plain way: what the scaler's faster passes must give exactly.
Rgba reference(const std::vector<std::uint8_t>& source, int sourceWidth, PixelRegion region, int width,
               int height, int x, int y) {
  auto pixel = [&](int px, int py) { return &source[(static_cast<std::size_t>(py) * sourceWidth + px) * 4]; };
  // The colour sums arrive multiplied by alpha, so they are divided by the alpha sum, and alpha
  // itself by the weight. Adding half the divisor first rounds to nearest: alpha 510 over 4 pixels
  // gives (510 + 2) / 4 = 128. With an alpha sum of zero the colour stays black and nothing is
  // divided by zero.
  auto mean = [](std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t a, std::uint64_t weight) {
    Rgba out{0, 0, 0, static_cast<int>(std::min<std::uint64_t>(255, (a + weight / 2) / weight))};
    if (a > 0)
      out = {static_cast<int>((r + a / 2) / a), static_cast<int>((g + a / 2) / a),
             static_cast<int>((b + a / 2) / a), out[3]};
    return out;
  };
  // Source pixels per output pixel: above 1 the axis shrinks, below 1 it grows.
  const float fx = static_cast<float>(region.width) / static_cast<float>(width),
              fy = static_cast<float>(region.height) / static_cast<float>(height);
  std::uint64_t r = 0, g = 0, b = 0, a = 0;
  // One shrinking axis is enough to choose averaging for both; blending between neighbours is for
  // pictures that shrink on neither.
  if (region.width > width || region.height > height) {
    auto span = [](int origin, int length, float factor, int i) {
      // The source pixels under output pixel i, end excluded. From 23 to 9 the factor is 2.56, so
      // pixel 0 takes 0..1 and pixel 1 takes 2..4. On a growing axis the two ends can coincide,
      // and first + 1 then keeps one pixel in the span; the clamp stops it at the region's edge.
      int first = origin + static_cast<int>(static_cast<float>(i) * factor);
      int last = origin + static_cast<int>(static_cast<float>(i + 1) * factor);
      return std::pair{first, std::clamp(std::max(last, first + 1), 1, origin + length)};
    };
    auto [x0, x1] = span(region.x, region.width, fx, x);
    auto [y0, y1] = span(region.y, region.height, fy, y);
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) {
        const std::uint8_t* p = pixel(xx, yy);
        r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3], a += p[3];
      }
    return mean(r, g, b, a, static_cast<std::uint64_t>(x1 - x0) * (y1 - y0));
  }
  struct Tap {
    int first, second, weight;
  };
  auto tap = [](int origin, int length, float factor, int i) {
    // Pixel centres are matched, hence the halves. From 2 to 4 pixels, i = 1 gives u = 0.25:
    // pixels 0 and 1 with weight 64 of 256 on the second. For i = 0, u is -0.25 and both indices
    // clamp to 0, so the edge keeps its colour.
    float u = (static_cast<float>(i) + 0.5f) * factor - 0.5f;
    int whole = static_cast<int>(std::floor(u));
    return Tap{origin + std::clamp(whole, 0, length - 1), origin + std::clamp(whole + 1, 0, length - 1),
               static_cast<int>(std::lround((u - static_cast<float>(whole)) * 256))};
  };
  const Tap tx = tap(region.x, region.width, fx, x), ty = tap(region.y, region.height, fy, y);
  // The four weights add up to 256 * 256, the total passed to mean below. They are 64 bits wide
  // because 255 * 255 * 65536 does not fit an int.
  const std::pair<const std::uint8_t*, std::uint64_t> corners[4] = {
      {pixel(tx.first, ty.first), (256 - tx.weight) * (256 - ty.weight)},
      {pixel(tx.second, ty.first), tx.weight * (256 - ty.weight)},
      {pixel(tx.first, ty.second), (256 - tx.weight) * ty.weight},
      {pixel(tx.second, ty.second), tx.weight * ty.weight}};
  for (auto [p, weight] : corners) {
    r += p[0] * p[3] * weight, g += p[1] * p[3] * weight, b += p[2] * p[3] * weight, a += p[3] * weight;
  }
  return mean(r, g, b, a, 256 * 256);
}

}  // namespace

TEST(SpriteScaling, ShrinkingAveragesByAlphaSoATransparentPixelLendsNoColour) {
  // 2 x 2 to 1 x 1: red, opaque green, and two transparent white pixels.
  std::vector<std::uint8_t> source = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0};
  // Alpha is 510 / 4, rounded to 128. Red is 255 * 255 / 510 = 127.5, also 128, and the white of
  // the clear pixels adds nothing.
  EXPECT_EQ(scale(source, 2, {0, 0, 2, 2}, 1, 1, {0, 0, 1, 1}).at(0, 0), (Rgba{128, 128, 0, 128}));
  // Only the region is read: its right column alone.
  EXPECT_EQ(scale(source, 2, {1, 0, 1, 2}, 1, 1, {0, 0, 1, 1}).at(0, 0), (Rgba{0, 255, 0, 128}));
}

TEST(SpriteScaling, GrowingBlendsNeighboursKeepsTheCornersAndAFlatColourStaysFlat) {
  // 2 x 1 black to white, grown to 4 x 2.
  std::vector<std::uint8_t> ramp = {0, 0, 0, 255, 255, 255, 255, 255};
  Scaled out = scale(ramp, 2, {0, 0, 2, 1}, 4, 2, {0, 0, 4, 2});
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(out.at(0, y), (Rgba{0, 0, 0, 255}));
    // A quarter of the way from 0 to 255 is 63.75, rounded to 64; the next pixel is at three
    // quarters, 191.25, so 191.
    EXPECT_EQ(out.at(1, y), (Rgba{64, 64, 64, 255}));
    EXPECT_EQ(out.at(2, y), (Rgba{191, 191, 191, 255}));
    EXPECT_EQ(out.at(3, y), (Rgba{255, 255, 255, 255}));
  }
  std::vector<std::uint8_t> flat;
  // With alpha 90 the colour is multiplied and divided again on the way, and must come back
  // without a rounding error.
  for (int i = 0; i < 9; ++i) flat.insert(flat.end(), {10, 200, 30, 90});
  out = scale(flat, 3, {0, 0, 3, 3}, 7, 5, {0, 0, 7, 5});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(out.at(x, y), (Rgba{10, 200, 30, 90}));
}

TEST(SpriteScaling, OnlyTheVisiblePartIsMadeAndItMatchesThatPartOfTheWhole) {
  std::vector<std::uint8_t> source;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      source.insert(source.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50), 7,
                                   static_cast<std::uint8_t>(x == 2 ? 100 : 255)});
  // The source is 6 x 5, so the first size shrinks it and the second enlarges it.
  for (auto [width, height] : {std::pair{4, 3}, std::pair{13, 11}}) {
    Scaled whole = scale(source, 6, {0, 0, 6, 5}, width, height, {0, 0, width, height});
    // Leaves out the first row and the first and last columns, so an offset lost on either axis
    // would show.
    Scaled part = scale(source, 6, {0, 0, 6, 5}, width, height, {1, 1, width - 2, height - 1});
    for (int y = 0; y < height - 1; ++y)
      for (int x = 0; x < width - 2; ++x)
        EXPECT_EQ(part.at(x, y), whole.at(x + 1, y + 1)) << width << " " << x << "," << y;
  }
}

TEST(SpriteScaling, ShrinkingOneAxisWhileGrowingTheOtherAveragesAlongTheShrunkOne) {
  // 4 x 1 to 2 x 3: pairs averaged across, rows repeated down.
  std::vector<std::uint8_t> row = {0, 0, 0, 255, 100, 100, 100, 255, 200, 0, 0, 255, 0, 0, 200, 255};
  // Across, 0 and 100 average to 50, and red 200 with blue 200 gives 100 of each. Down, all three
  // rows read the single source row.
  Scaled out = scale(row, 4, {0, 0, 4, 1}, 2, 3, {0, 0, 2, 3});
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(out.at(0, y), (Rgba{50, 50, 50, 255}));
    EXPECT_EQ(out.at(1, y), (Rgba{100, 0, 100, 255}));
  }
}

TEST(SpriteScaling, EveryPixelIsThePlainPerPixelResultForNoisyPicturesAtManySizes) {
  // Noise with opaque, clear and part-transparent patches, so every path of both passes is taken.
  std::mt19937 random(11);
  constexpr int W = 23, H = 17;
  std::vector<std::uint8_t> source(W * H * 4);
  for (int i = 0; i < W * H; ++i) {
    for (int c = 0; c < 3; ++c) source[i * 4 + c] = static_cast<std::uint8_t>(random() % 256);
    // Patches are 6 x 5 pixels, numbered by column plus row. Along the top, x = 0 starts an opaque
    // one, x = 6 a clear one and x = 12 one of random alpha.
    const int patch = (i % W) / 6 + (i / W) / 5;
    source[i * 4 + 3] = static_cast<std::uint8_t>(patch % 3 == 0 ? 255 : patch % 3 == 1 ? 0 : random() % 256);
  }
  struct Case {
    PixelRegion region;
    int width, height;
    PixelRegion visible;
  };
  const Case cases[] = {
      {{0, 0, W, H}, 61, 45, {0, 0, 61, 45}},    // growing
      {{3, 2, 15, 11}, 50, 37, {7, 5, 30, 20}},  // growing a region, part of it visible
      {{0, 0, W, H}, 9, 7, {0, 0, 9, 7}},        // shrinking
      {{2, 1, 19, 14}, 7, 6, {1, 2, 5, 3}},      // shrinking a region, part of it visible
      {{0, 0, W, H}, 11, 40, {0, 0, 11, 40}},    // narrower and taller
      {{0, 0, W, H}, 23, 17, {0, 0, 23, 17}},    // the same size
  };
  for (const Case& c : cases) {
    Scaled out = scale(source, W, c.region, c.width, c.height, c.visible);
    // Output pixels count from the visible part's corner, reference's from the whole picture's,
    // hence the added offset. ASSERT stops at the first mismatch instead of listing thousands.
    for (int y = 0; y < c.visible.height; ++y)
      for (int x = 0; x < c.visible.width; ++x)
        ASSERT_EQ(out.at(x, y),
                  reference(source, W, c.region, c.width, c.height, c.visible.x + x, c.visible.y + y))
            << c.width << "x" << c.height << " at " << x << "," << y;
  }
}

TEST(SpriteScaling, TheOpaqueRowsAreTheLongestBandWithoutTransparency) {
  // Rows from the top: clear, opaque, opaque, clear, opaque x 4, clear. Shrunk across only, so each
  // output row is its source row.
  constexpr int H = 9;
  // The opaque bands are rows 1..2 and 4..7; the longer wins, reported as 4 to 8 with the end
  // excluded.
  const bool opaqueRows[H] = {false, true, true, false, true, true, true, true, false};
  std::vector<std::uint8_t> source;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 4; ++x)
      source.insert(source.end(), {90, 90, 90, static_cast<std::uint8_t>(opaqueRows[y] || x > 0 ? 255 : 0)});
  // Width 2 averages and width 8 blends, so both ways of scaling have to find the band. In the
  // other rows only the leftmost source pixel is clear, and at width 2 it still pulls the left
  // output pixel down to alpha 128.
  for (auto [width, visible] :
       {std::pair{2, PixelRegion{0, 0, 2, H}}, std::pair{8, PixelRegion{0, 0, 8, H}}}) {
    const OpaqueRows rows = scale(source, 4, {0, 0, 4, H}, width, H, visible).opaque;
    EXPECT_EQ(rows.begin, 4) << width;
    EXPECT_EQ(rows.end, 8) << width;
  }
}
