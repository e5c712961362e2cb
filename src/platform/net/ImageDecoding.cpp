#include "platform/net/ImageDecoding.h"

#include "platform/net/JpegTableCheck.h"

#include <climits>
#include <memory>

// The decoder's own functions stay private to this file, so another part of the program may build
// stb_image for itself without clashing symbols. Only the formats that avatars come in are compiled.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
// A backstop above our own limit, which is checked first so that the refusal says what happened.
#define STBI_MAX_DIMENSIONS (2 * rummy::platform::MAX_IMAGE_SIDE)
#include <stb/stb_image.h>

namespace rummy::platform {

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string& error) {
  if (bytes.empty()) {
    error = "no image data";
    return std::nullopt;
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "image data too large";
    return std::nullopt;
  }
  if (!jpegHuffmanTablesFit(bytes)) {
    error = "corrupt JPEG (a Huffman table with more than 256 codes)";
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
    error = std::string("not a PNG, JPEG or GIF image (") + stbi_failure_reason() + ")";
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
    return std::nullopt;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    error = std::string("cannot decode the image (") + stbi_failure_reason() + ")";
    return std::nullopt;
  }
  DecodedImage image;
  image.width = width;
  image.height = height;
  const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  image.rgba.assign(pixels.get(), pixels.get() + byteCount);
  return image;
}

}  // namespace rummy::platform
