#include "platform/core/Texture.h"

#include <atomic>

namespace rummy::platform {

namespace {
std::uint64_t nextTextureId() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}
bool sizesAgree(int width, int height, const std::vector<std::uint8_t>& rgba) {
  return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
}
}  // namespace

Texture Texture::fromRgba(int width, int height, std::vector<std::uint8_t> rgba) {
  Texture t;
  if (!sizesAgree(width, height, rgba)) return t;
  t.mData = std::make_shared<TextureData>();
  t.mData->id = nextTextureId();
  t.mData->width = width;
  t.mData->height = height;
  t.mData->rgba = std::move(rgba);
  return t;
}

bool Texture::replacePixels(int width, int height, std::vector<std::uint8_t> rgba) {
  if (!mData || !sizesAgree(width, height, rgba)) return false;
  mData->width = width;
  mData->height = height;
  mData->rgba = std::move(rgba);
  ++mData->version;
  return true;
}

}  // namespace rummy::platform
