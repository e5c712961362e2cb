/*
 * Makes, shares and drops the RGBA pixels behind textures. A picture holds either the bytes it was
 * given or a source that makes them on demand, and its mutex covers making, dropping and replacing
 * them. A change of picture raises `version` and leaves `id` alone, so holders of the same data
 * see the new picture.
 */
#include "platform/core/Texture.h"

#include <atomic>
#include <string>

#include "platform/core/Log.h"

namespace rummy::platform {

namespace {
std::uint64_t nextTextureId() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}
// Widens before multiplying: 30000 x 30000 x 4 is 3,600,000,000, too much for a 32-bit int.
std::size_t byteCount(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}
bool sizesAgree(int width, int height, const std::vector<std::uint8_t>& rgba) {
  return width > 0 && height > 0 && rgba.size() == byteCount(width, height);
}
}  // namespace

const std::vector<std::uint8_t>& TextureData::pixels() const {
  std::lock_guard hold(making);
  // The lock stays held while the source runs, so a second caller waits and then finds the pixels
  // made. The source must not ask this same texture for its pixels.
  if (rgba.empty() && source) {
    rgba = source();
    if (rgba.size() != byteCount(width, height)) {
      logWarning("texture " + std::to_string(id) + ": its source made a picture of the wrong size");
      rgba.assign(byteCount(width, height), 0);
    }
  }
  return rgba;
}

bool TextureData::awaitsPreparation() const {
  // Never blocks: a lock held elsewhere simply reads as nothing to prepare.
  std::unique_lock hold(making, std::try_to_lock);
  return hold.owns_lock() && sourceRunsAnywhere && source && rgba.empty();
}

void TextureData::releasePixels() const {
  std::lock_guard hold(making);
  // The swap frees the memory, where `clear` would keep the capacity. Without a source these bytes
  // can't be remade, so they stay.
  if (source) std::vector<std::uint8_t>().swap(rgba);
}

std::shared_ptr<TextureData> Texture::newData(int width, int height) {
  auto data = std::make_shared<TextureData>();
  data->id = nextTextureId();
  data->width = width;
  data->height = height;
  return data;
}

Texture Texture::fromRgba(int width, int height, std::vector<std::uint8_t> rgba) {
  Texture t;
  if (!sizesAgree(width, height, rgba)) return t;
  t.mData = newData(width, height);
  t.mData->rgba = std::move(rgba);
  return t;
}

Texture Texture::fromSource(int width, int height, PixelSource source, bool runsAnywhere) {
  Texture t;
  if (width <= 0 || height <= 0 || !source) return t;
  t.mData = newData(width, height);
  t.mData->source = std::move(source);
  t.mData->sourceRunsAnywhere = runsAnywhere;
  return t;
}

bool Texture::replacePixels(int width, int height, std::vector<std::uint8_t> rgba) {
  if (!mData || !sizesAgree(width, height, rgba)) return false;
  std::lock_guard hold(mData->making);
  mData->width = width;
  mData->height = height;
  mData->rgba = std::move(rgba);
  // A source left here would bring its old picture back after `releasePixels`.
  mData->source = nullptr;
  ++mData->version;
  return true;
}

bool Texture::sourceChanged(int width, int height) {
  if (!mData || width <= 0 || height <= 0) return false;
  std::lock_guard hold(mData->making);
  if (!mData->source) return false;
  mData->width = width;
  mData->height = height;
  std::vector<std::uint8_t>().swap(mData->rgba);
  ++mData->version;
  return true;
}

}  // namespace rummy::platform
