#pragma once
// Textures are RGBA8 pictures held in memory (straight alpha, rows top to bottom) that a renderer uploads
// when it first draws them. They can be made before any window exists, so scenes build the same way in the
// window and headless. Copies share the picture; `replacePixels` is seen by every copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace rummy::platform {

struct TextureData {
  std::uint64_t id = 0;  // unique for the process, never reused
  std::uint32_t version = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class Texture {
 public:
  Texture() = default;
  // Null (an invalid texture) when the sizes and the pixel count disagree.
  static Texture fromRgba(int width, int height, std::vector<std::uint8_t> rgba);

  bool valid() const { return mData != nullptr; }
  int width() const { return mData ? mData->width : 0; }
  int height() const { return mData ? mData->height : 0; }
  const TextureData* data() const { return mData.get(); }
  // False (nothing changed) when the sizes and the pixel count disagree.
  bool replacePixels(int width, int height, std::vector<std::uint8_t> rgba);
  bool operator==(const Texture& o) const { return mData == o.mData; }

 private:
  std::shared_ptr<TextureData> mData;
};

// A texture and the part of it to show (the whole texture when `region` is empty).
struct Sprite {
  Texture texture;
  Rect region{};
  bool valid() const { return texture.valid(); }
  Rect pixelRegion() const {
    return region.width > 0 && region.height > 0
               ? region
               : Rect{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())};
  }
};

}  // namespace rummy::platform
