#pragma once
// The six stock profile pictures, painted as round portraits (transparent outside the circle so they sit
// in any round frame).

#include <string_view>

#include "art/PixelCanvas.h"

namespace rummy::art {

class AvatarPainter {
 public:
  static constexpr int SIZE = 256;
  // `name` is one of the stock avatar names "F06", "F07", "F08", "M03", "M04", "M06"; another name gives
  // a neutral silhouette.
  static PixelCanvas paint(std::string_view name);
};

}  // namespace rummy::art
