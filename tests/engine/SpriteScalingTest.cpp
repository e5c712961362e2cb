/*
 * Checks scaleSprite on small RGBA buffers, four bytes a pixel, mostly against results worked out
 * by hand. Each call gives the source and its row width, the region to read, the full output size
 * and the part of that output to make. The results are read back one pixel at a time.
 */
#include "platform/sdl/SpriteScaling.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

using namespace rummy::platform;

namespace {

using Rgba = std::array<int, 4>;

// The width must be that of the buffer passed in; x and y are not checked against it.
Rgba at(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(SpriteScaling, ShrinkingAveragesByAlphaSoATransparentPixelLendsNoColour) {
  // 2 x 2 to 1 x 1: red, opaque green, and two transparent white pixels.
  std::vector<std::uint8_t> source = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0};
  auto out = scaleSprite(source, 2, {0, 0, 2, 2}, 1, 1, {0, 0, 1, 1});
  // Alpha is (255 + 255 + 0 + 0) / 4 = 127.5, rounded to 128. Red is weighted by alpha, 255 * 255
  // / 510 = 127.5, so the clear white pixels add nothing.
  EXPECT_EQ(at(out, 1, 0, 0), (Rgba{128, 128, 0, 128}));
  // Only the region is read: its right column alone.
  out = scaleSprite(source, 2, {1, 0, 1, 2}, 1, 1, {0, 0, 1, 1});
  EXPECT_EQ(at(out, 1, 0, 0), (Rgba{0, 255, 0, 128}));
}

TEST(SpriteScaling, GrowingBlendsNeighboursKeepsTheCornersAndAFlatColourStaysFlat) {
  // 2 x 1 black to white, grown to 4 x 2.
  std::vector<std::uint8_t> ramp = {0, 0, 0, 255, 255, 255, 255, 255};
  auto out = scaleSprite(ramp, 2, {0, 0, 2, 1}, 4, 2, {0, 0, 4, 2});
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(at(out, 4, 0, y), (Rgba{0, 0, 0, 255}));
    // Mapping pixel centres, (1 + 0.5) * 2 / 4 - 0.5 = 0.25, so column 1 is 63.75, rounded to 64;
    // column 2 samples at 0.75.
    EXPECT_EQ(at(out, 4, 1, y), (Rgba{64, 64, 64, 255}));
    EXPECT_EQ(at(out, 4, 2, y), (Rgba{191, 191, 191, 255}));
    EXPECT_EQ(at(out, 4, 3, y), (Rgba{255, 255, 255, 255}));
  }
  std::vector<std::uint8_t> flat;
  for (int i = 0; i < 9; ++i) flat.insert(flat.end(), {10, 200, 30, 90});
  out = scaleSprite(flat, 3, {0, 0, 3, 3}, 7, 5, {0, 0, 7, 5});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(out, 7, x, y), (Rgba{10, 200, 30, 90}));
}

TEST(SpriteScaling, OnlyTheVisiblePartIsMadeAndItMatchesThatPartOfTheWhole) {
  std::vector<std::uint8_t> source;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      source.insert(source.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50), 7,
                                   static_cast<std::uint8_t>(x == 2 ? 100 : 255)});
  // The first size shrinks both axes of the 6 x 5 source, the second grows both.
  for (auto [width, height] : {std::pair{4, 3}, std::pair{13, 11}}) {
    auto whole = scaleSprite(source, 6, {0, 0, 6, 5}, width, height, {0, 0, width, height});
    // The part starts at (1, 1), hence the offset of one in the comparison, and its rows are width
    // - 2 pixels long.
    auto part = scaleSprite(source, 6, {0, 0, 6, 5}, width, height, {1, 1, width - 2, height - 1});
    for (int y = 0; y < height - 1; ++y)
      for (int x = 0; x < width - 2; ++x)
        EXPECT_EQ(at(part, width - 2, x, y), at(whole, width, x + 1, y + 1)) << width << " " << x << "," << y;
  }
}

TEST(SpriteScaling, ShrinkingOneAxisWhileGrowingTheOtherAveragesAlongTheShrunkOne) {
  // 4 x 1 to 2 x 3: pairs averaged across, rows repeated down.
  std::vector<std::uint8_t> row = {0, 0, 0, 255, 100, 100, 100, 255, 200, 0, 0, 255, 0, 0, 200, 255};
  auto out = scaleSprite(row, 4, {0, 0, 4, 1}, 2, 3, {0, 0, 2, 3});
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(at(out, 2, 0, y), (Rgba{50, 50, 50, 255}));
    EXPECT_EQ(at(out, 2, 1, y), (Rgba{100, 0, 100, 255}));
  }
}
