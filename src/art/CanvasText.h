#pragma once
// Text painted straight into a PixelCanvas with a font's glyph atlas, for pictures made without a window
// (rummy-server's advert creatives).

#include <string_view>

#include "art/PixelCanvas.h"
#include "platform/core/Font.h"

namespace rummy::art {

class CanvasText {
 public:
  // Paints `text` at `size` pixels per em with the top of its box at `top`; `x` is the box's left edge,
  // centre or right edge as `align` says. Lines wrap at `wrapWidth` pixels (0: only at '\n'). Returns the
  // box's height in pixels.
  static float paint(PixelCanvas& canvas, platform::Font& font, std::string_view text, float size, float x,
                     float top, Rgba color, platform::TextAlign align, float wrapWidth = 0);
};

}  // namespace rummy::art
