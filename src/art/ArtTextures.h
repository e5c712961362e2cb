#pragma once
// Textures of the catalogued pictures, painted on first request and shared for the rest of the run (they
// survive scene loads, so a new round or scene never paints again).

#include <string_view>

#include "platform/core/Texture.h"

namespace rummy::art {

class ArtTextures {
 public:
  // The picture as a sprite; an invalid sprite (with a log line) for a name the catalogue does not know.
  static platform::Sprite sprite(std::string_view name);
  // Number of pictures painted so far (memory stays bounded by the catalogue).
  static std::size_t paintedCount();
};

}  // namespace rummy::art
