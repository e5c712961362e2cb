/*
 * Encodes RGBA pixels as PNG in memory: stb passes its output to a callback that appends it to the
 * returned string.
 */
#include "support/PngBytes.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace rummy::testing {

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

}  // namespace rummy::testing
