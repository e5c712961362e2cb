#pragma once
// Turns the bytes of a downloaded PNG, JPEG or GIF (first frame) into 8-bit RGBA pixels, rows from the top.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rummy::platform {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Pictures larger than this on either side are refused before any pixel memory is taken.
constexpr int MAX_IMAGE_SIDE = 4096;

// Nothing, and `error` says why, for bytes that are not a supported image or one too large.
std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string& error);

}  // namespace rummy::platform
