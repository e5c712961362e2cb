#pragma once
// Resamples a region of an RGBA picture to another pixel size, once, for the software renderer (which
// would otherwise stretch it again every frame). Shrinking averages the source pixels under each output
// pixel; growing is bilinear. Colours are weighted by alpha, so transparent pixels lend no colour to
// their neighbours. Integer arithmetic throughout, and growing goes one axis at a time (the sums are the
// same as pixel by pixel, so is the result): the title's full-screen background is scaled before the first
// frame can be shown.

#include <cstdint>
#include <vector>

#include "platform/sdl/ArgbPixels.h"

namespace rummy::platform {

struct PixelRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

// `source` holds `sourceWidth` pixels a row, RGBA; `region` lies inside it and is scaled to width x
// height. Writes the part `visible` of that (inside width x height) to `out`, `visible.width` x
// `visible.height` pixels: a sprite larger than the window is scaled only where it shows.
OpaqueRows scaleSprite(const std::vector<std::uint8_t>& source, int sourceWidth, PixelRegion region,
                       int width, int height, PixelRegion visible, ArgbTarget out);

}  // namespace rummy::platform
