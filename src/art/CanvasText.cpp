/*
 * Paints text on a canvas: the font lays the glyphs out, and their coverage is copied pixel by
 * pixel from the font's atlas in the wanted colour. The height of the laid out text is returned.
 */
#include "art/CanvasText.h"

#include <cmath>

namespace rummy::art {

float CanvasText::paint(PixelCanvas& canvas, platform::Font& font, std::string_view text, float size, float x,
                        float top, Rgba color, platform::TextAlign align, float wrapWidth) {
  // 18.6 becomes 19; a size below 0.5 becomes 0 and paints nothing.
  const int pixelSize = static_cast<int>(std::lround(size));
  if (text.empty() || pixelSize <= 0) return 0;
  // One unit per pixel: glyph boxes and atlas regions then have the same size.
  const platform::TextLayout layout =
      font.layout(text, static_cast<float>(pixelSize), wrapWidth, pixelSize, align);
  const platform::TextureData* atlas = font.atlas(pixelSize).data();
  if (atlas == nullptr) return 0;
  const std::vector<std::uint8_t>& pixels = atlas->pixels();
  // For a text 80 wide at x = 200, the left edge is 200 when aligned left, 120 when aligned right
  // and 160 otherwise.
  const float left = align == platform::TextAlign::Left    ? x
                     : align == platform::TextAlign::Right ? x - layout.size.x
                                                           : x - layout.size.x / 2;
  for (const platform::PlacedGlyph& glyph : layout.glyphs) {
    const int x0 = static_cast<int>(std::lround(left + glyph.box.x));
    const int y0 = static_cast<int>(std::lround(top + glyph.box.y));
    const int ax = static_cast<int>(glyph.atlasRegion.x), ay = static_cast<int>(glyph.atlasRegion.y);
    for (int gy = 0; gy < static_cast<int>(glyph.atlasRegion.height); ++gy) {
      for (int gx = 0; gx < static_cast<int>(glyph.atlasRegion.width); ++gx) {
        // Four bytes a pixel, of which only the last, alpha, is used; atlas->width is the row
        // length.
        const std::uint8_t alpha =
            pixels[(static_cast<std::size_t>(ay + gy) * atlas->width + (ax + gx)) * 4 + 3];
        if (alpha > 0) canvas.blend(x0 + gx, y0 + gy, color, alpha / 255.0f);
      }
    }
  }
  return layout.size.y;
}

}  // namespace rummy::art
