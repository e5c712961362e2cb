#include "art/ArtFonts.h"

#include <string>

#include "platform/core/Log.h"

namespace rummy::art {

std::shared_ptr<platform::Font> ArtFonts::bold() {
  static std::shared_ptr<platform::Font> font = [] {
    // The regular face and the fallbacks are the bold face's for the scripts it lacks.
    platform::Font::defaultFont();
    std::string path = platform::Font::assetDirectory() + "/" + BOLD_FILE_NAME;
    auto loaded = platform::Font::load(path);
    if (!loaded) platform::logWarning("art: no bold font at " + path + "; using the regular one");
    return loaded;
  }();
  return font;
}

}  // namespace rummy::art
