/*
 * Copies one tiny hand-made picture and checks the packed words, the untouched padding and the
 * reported opaque band.
 */
#include "platform/sdl/ArgbPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace rummy::platform;

TEST(ArgbPixels, RgbaIsCopiedAsArgbWordsRowByRowAndTheLongestOpaqueBandIsFound) {
  // 2 x 4 with a padded source row (12 bytes) and a padded target row (3 words); row 1 has a clear pixel.
  const std::vector<std::uint8_t> rgba = {1,  2,  3,  255, 4,  5,  6,  255, 0, 0, 0, 0,   //
                                          7,  8,  9,  0,   10, 11, 12, 255, 0, 0, 0, 0,   //
                                          13, 14, 15, 255, 16, 17, 18, 255, 0, 0, 0, 0,   //
                                          19, 20, 21, 255, 22, 23, 24, 255, 0, 0, 0, 0};  //
  std::vector<std::uint32_t> out(4 * 3, 0xDEADBEEF);
  // Both strides are in bytes, the target's being 3 words of 4.
  const OpaqueRows opaque =
      copyRgbaToArgb(rgba.data(), 2, 4, 12, {reinterpret_cast<std::uint8_t*>(out.data()), 3 * 4});
  EXPECT_EQ(out[0], 0xFF010203u);
  EXPECT_EQ(out[1], 0xFF040506u);
  EXPECT_EQ(out[2], 0xDEADBEEFu) << "past the row's pixels nothing is written";
  // Row 1 starts at word 3; its clear pixel keeps its colour under alpha 0.
  EXPECT_EQ(out[3], 0x00070809u);
  EXPECT_EQ(out[10], 0xFF161718u);
  // Row 0 alone is shorter than rows 2 and 3; the end is exclusive.
  EXPECT_EQ(opaque.begin, 2);
  EXPECT_EQ(opaque.end, 4);
}
