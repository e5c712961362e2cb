#include "platform/sdl/ArgbPixels.h"

namespace rummy::platform {

OpaqueRows copyRgbaToArgb(const std::uint8_t* rgba, int width, int height, int pitch, ArgbTarget target) {
  OpaqueRowFinder opaque;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgba + std::ptrdiff_t{y} * pitch;
    std::uint32_t* out = target.row(y);
    std::uint32_t alphas = 255;
    for (int x = 0; x < width; ++x, in += 4) {
      out[x] = packArgb(in[0], in[1], in[2], in[3]);
      alphas &= in[3];
    }
    opaque.add(alphas == 255);
  }
  return opaque.best();
}

}  // namespace rummy::platform
