#include "art/ArtTextures.h"

#include <map>
#include <string>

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
  auto picture = paintPicture(name);
  if (!picture) {
    platform::logWarning("art: no picture named \"" + std::string(name) + "\"");
    return {};
  }
  platform::Texture texture =
      platform::Texture::fromRgba(picture->width(), picture->height(), picture->pixels());
  textures.emplace(std::string(name), texture);
  return {texture, {}};
}

std::size_t ArtTextures::paintedCount() {
  return cache().size();
}

}  // namespace rummy::art
