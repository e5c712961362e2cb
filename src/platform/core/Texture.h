#pragma once
// Textures are RGBA8 pictures held in memory (straight alpha, rows top to bottom) that a renderer uploads
// when it first draws them. They can be made before any window exists, so scenes build the same way in the
// window and headless. Copies share the picture; `replacePixels` is seen by every copy.
//
// A texture may instead be made from a source that produces its pixels when a renderer first asks for
// them: a picture that is never drawn is never made, and once a renderer holds its own copy the pixels can
// be given back and made again if they are needed later. A source that reads nothing the frame loop
// changes may say so, and is then run ahead of the frame that draws it on another thread (TexturePreparer).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Math.h"

namespace rummy::platform {

using PixelSource = std::function<std::vector<std::uint8_t>()>;

struct TextureData : std::enable_shared_from_this<TextureData> {
  std::uint64_t id = 0;  // unique for the process, never reused
  std::uint32_t version = 0;
  int width = 0;
  int height = 0;
  // Empty while a texture with a source has not been asked for its pixels, or has given them back.
  mutable std::vector<std::uint8_t> rgba;
  PixelSource source;
  // The source may run on any thread: it touches only what it captured and thread-safe services.
  bool sourceRunsAnywhere = false;
  // Held while the pixels are made, dropped or replaced, so a frame that needs them waits for a preparer
  // that is making them.
  mutable std::mutex making;

  // The pixels, made by the source when they are not held; a source that gives the wrong number of
  // bytes gives a transparent picture of the texture's size. Only the frame loop drops or replaces them,
  // so the reference holds on any thread until the frame loop does.
  const std::vector<std::uint8_t>& pixels() const;
  // True when `pixels()` would run a source that may run on any thread; false while another thread is
  // making them.
  bool awaitsPreparation() const;
  // Drops the pixels when the source can make them again (once a renderer keeps its own copy).
  void releasePixels() const;
};

class Texture {
 public:
  Texture() = default;
  // Null (an invalid texture) when the sizes and the pixel count disagree.
  static Texture fromRgba(int width, int height, std::vector<std::uint8_t> rgba);
  // Null when the size is empty or there is no source. `runsAnywhere`: the source touches only what it
  // captured and thread-safe services, so it may run on another thread ahead of the frame.
  static Texture fromSource(int width, int height, PixelSource source, bool runsAnywhere = false);

  bool valid() const { return mData != nullptr; }
  int width() const { return mData ? mData->width : 0; }
  int height() const { return mData ? mData->height : 0; }
  const TextureData* data() const { return mData.get(); }
  // False (nothing changed) when the sizes and the pixel count disagree. The texture keeps these pixels
  // from now on (a source it had is dropped).
  bool replacePixels(int width, int height, std::vector<std::uint8_t> rgba);
  // What the source produces has changed, perhaps its size too: the held pixels are dropped and every
  // copy draws the new picture. False (nothing changed) for a texture without a source or an empty size.
  bool sourceChanged(int width, int height);
  bool operator==(const Texture& o) const { return mData == o.mData; }

 private:
  static std::shared_ptr<TextureData> newData(int width, int height);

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
