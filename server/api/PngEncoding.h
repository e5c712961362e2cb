#pragma once
// PNG bytes for the pictures rummy-server paints and serves (stock avatars, advert creatives), and the size
// a PNG says it has.

#include <optional>
#include <string>
#include <string_view>

#include "art/PixelCanvas.h"

namespace rummy::api {

struct PngSize {
  int width = 0;
  int height = 0;
};

class PngEncoding {
 public:
  static std::string encode(const art::PixelCanvas& canvas);
  // Width and height from the header of a PNG; nothing when `bytes` do not start like one.
  static std::optional<PngSize> size(std::string_view bytes);
};

}  // namespace rummy::api
