// The game's icon (AppIconPainter): a rounded square with clear corners, or a full square for a launcher's
// own mask with the cards kept inside the circle every mask keeps.

#include <gtest/gtest.h>

#include <cmath>

#include "art/AppIconPainter.h"

namespace rummy::art {
namespace {

bool isCardWhite(Rgba c) {
  return c.r > 230 && c.g > 230 && c.b > 220 && c.a == 255;
}

TEST(AppIcon, APlainIconHasClearCornersAndAMaskableOneKeepsItsCardsInTheSafeCircle) {
  for (const int size : {48, 192, 512}) {
    const PixelCanvas plain = AppIconPainter::paint(size);
    ASSERT_EQ(plain.width(), size);
    ASSERT_EQ(plain.height(), size);
    EXPECT_EQ(plain.at(0, 0).a, 0) << size;
    EXPECT_EQ(plain.at(size - 1, size - 1).a, 0) << size;
    EXPECT_EQ(plain.at(size / 2, size / 12).a, 255) << "the green reaches the edge's middle";

    const PixelCanvas maskable = AppIconPainter::paint(size, true);
    EXPECT_EQ(maskable.at(0, 0).a, 255) << "a maskable icon fills its corners";
    int white = 0, outside = 0;
    const float centre = (size - 1) / 2.0f, safe = size * 0.4f;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (isCardWhite(maskable.at(x, y))) {
          ++white;
          if (std::hypot(x - centre, y - centre) > safe) ++outside;
        }
    EXPECT_GT(white, size * size / 20) << "the cards show";
    EXPECT_EQ(outside, 0) << "a card reaches outside the circle a mask keeps";
  }
}

}  // namespace
}  // namespace rummy::art
