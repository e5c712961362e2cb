/*
 * Writes canvases as PNG through stb and reads a PNG's dimensions straight from its header,
 * without decoding the image. The stb implementation is compiled in with static linkage, so its
 * symbols stay local to this unit.
 */
#include "api/PngEncoding.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>

namespace rummy::api {
namespace {

constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
// After the signature: the first chunk's length (4 bytes) and type, which must be IHDR.
constexpr std::size_t IHDR_TYPE_AT = 12;
constexpr std::size_t IHDR_WIDTH_AT = 16;
// The format allows up to 2^31 - 1; anything larger is a broken header.
constexpr std::uint32_t MAX_SIDE = 0x7FFFFFFF;

// Bytes 00 00 01 2C give 300. The cast to unsigned char keeps a byte of 0x80 or more from
// sign-extending over the higher bits. The caller checks first that four bytes exist at `at`.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::string PngEncoding::encode(const art::PixelCanvas& canvas) {
  std::string png;
  auto append = [](void* target, void* data, int size) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  // The last argument is the row stride: four bytes a pixel, no padding between rows.
  stbi_write_png_to_func(append, &png, canvas.width(), canvas.height(), 4, canvas.pixels().data(),
                         canvas.width() * 4);
  return png;
}

std::optional<PngSize> PngEncoding::size(std::string_view bytes) {
  // Needs 24 bytes: the width is in 16 to 19, the height in 20 to 23.
  if (bytes.size() < IHDR_WIDTH_AT + 8 || !bytes.starts_with(SIGNATURE) ||
      bytes.substr(IHDR_TYPE_AT, 4) != "IHDR")
    return std::nullopt;
  const std::uint32_t width = bigEndian32(bytes, IHDR_WIDTH_AT);
  const std::uint32_t height = bigEndian32(bytes, IHDR_WIDTH_AT + 4);
  if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) return std::nullopt;
  return PngSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace rummy::api
