#pragma once
// The bold face of the game's font, for card ranks, button labels and titles. It sits beside the regular
// face in the asset folder; without it the regular face is used.

#include <memory>

#include "platform/core/Font.h"

namespace rummy::art {

class ArtFonts {
 public:
  static constexpr const char* BOLD_FILE_NAME = "DejaVuSans-Bold.ttf";
  // Loaded once; null (texts then use the engine's default font) when the file is missing.
  static std::shared_ptr<platform::Font> bold();
};

}  // namespace rummy::art
