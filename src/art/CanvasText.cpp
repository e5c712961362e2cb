/*
 * Blends text into a canvas glyph by glyph: the font lays it out at one unit per pixel and hands
 * over its atlas, and each non-zero coverage byte there becomes the opacity of one canvas pixel.
 * The callback does all the drawing and passes only the layout height out.
 */
#include "art/CanvasText.h"

#include <cmath>

namespace rummy::art {

float CanvasText::paint(PixelCanvas& canvas, platform::Font& font, std::string_view text, float size, float x,
                        float top, Rgba color, platform::TextAlign align, float wrapWidth) {
  // The size is rounded to whole pixels, so 15.6 becomes 16, while 0.4 becomes 0 and paints
  // nothing.
  const int pixelSize = static_cast<int>(std::lround(size));
  if (text.empty() || pixelSize <= 0) return 0;
  // One unit per pixel: glyph boxes and atlas regions then have the same size.
  float height = 0;
  font.layoutOnAtlas(
      text, static_cast<float>(pixelSize), wrapWidth, pixelSize, align,
      [&](const platform::TextLayout& layout, const std::uint8_t* coverage, int atlasWidth) {
        height = layout.size.y;
        const float left = align == platform::TextAlign::Left    ? x
                           : align == platform::TextAlign::Right ? x - layout.size.x
                                                                 : x - layout.size.x / 2;
        for (const platform::PlacedGlyph& glyph : layout.glyphs) {
          // Glyph corners snap to whole pixels, so atlas bytes map one to one onto the canvas
          // without resampling.
          const int x0 = static_cast<int>(std::lround(left + glyph.box.x));
          const int y0 = static_cast<int>(std::lround(top + glyph.box.y));
          const int ax = static_cast<int>(glyph.atlasRegion.x), ay = static_cast<int>(glyph.atlasRegion.y);
          for (int gy = 0; gy < static_cast<int>(glyph.atlasRegion.height); ++gy) {
            const std::uint8_t* row = coverage + static_cast<std::size_t>(ay + gy) * atlasWidth + ax;
            for (int gx = 0; gx < static_cast<int>(glyph.atlasRegion.width); ++gx)
              if (row[gx] > 0) canvas.blend(x0 + gx, y0 + gy, color, row[gx] / 255.0f);
          }
        }
      });
  return height;
}

}  // namespace rummy::art
