#include "platform/sdl/ArgbPixels.h"

namespace rummy::platform {

OpaqueRows copyRgbaToArgb(const std::uint8_t* rgba, int width, int height, int pitch, ArgbTarget target) {
  OpaqueRowFinder opaque;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgba + std::ptrdiff_t{y} * pitch;
    std::uint32_t* out = target.row(y);
    // As one word (a single load where words are little-endian), in which red and blue trade places.
    std::uint32_t alphas = 0xFF000000;
    for (int x = 0; x < width; ++x, in += 4) {
      const std::uint32_t abgr = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                                 std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
      out[x] = (abgr & 0xFF00FF00) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
      alphas &= abgr;
    }
    opaque.add((alphas & 0xFF000000) == 0xFF000000);
  }
  return opaque.best();
}

}  // namespace rummy::platform
