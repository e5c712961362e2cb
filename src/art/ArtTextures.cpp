#include "art/ArtTextures.h"

#include <map>
#include <string>

#include "art/ArtCache.h"
#include "art/ArtCatalogue.h"
#include "platform/core/Log.h"

namespace rummy::art {
namespace {

std::map<std::string, platform::Texture, std::less<>>& cache() {
  static std::map<std::string, platform::Texture, std::less<>> textures;
  return textures;
}

}  // namespace

platform::Sprite ArtTextures::sprite(std::string_view name) {
  auto& textures = cache();
  if (auto it = textures.find(name); it != textures.end()) return {it->second, {}};
  auto recipe = findPicture(name);
  if (!recipe) {
    platform::logWarning("art: no picture named \"" + std::string(name) + "\"");
    return {};
  }
  // Made when a frame first draws it (pictures of dialogs never opened are never made): from the cache
  // of an earlier run, else painted and kept there. Painters and the cache are safe to run side by side,
  // so a frame's new pictures are made in parallel.
  const int width = recipe->width, height = recipe->height;
  platform::Texture texture = platform::Texture::fromSource(
      width, height,
      [key = std::string(name), width, height, paint = std::move(recipe->paint)] {
        if (auto kept = ArtCache::load(key, width, height)) return std::move(*kept);
        std::vector<std::uint8_t> painted = paint().takePixels();
        ArtCache::store(key, width, height, painted);
        return painted;
      },
      /*runsAnywhere=*/true);
  textures.emplace(std::string(name), texture);
  return {texture, {}};
}

}  // namespace rummy::art
