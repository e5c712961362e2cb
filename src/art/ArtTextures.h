#pragma once
// Textures of the catalogued pictures, shared for the rest of the run (they survive scene loads). A
// picture is painted when a renderer first needs its pixels, so one that is never shown costs nothing.

#include <string_view>

#include "platform/core/Texture.h"

namespace rummy::art {

class ArtTextures {
 public:
  // The picture as a sprite; an invalid sprite (with a log line) for a name the catalogue does not know.
  static platform::Sprite sprite(std::string_view name);
};

}  // namespace rummy::art
