#pragma once
// Draws the engine's draw lists with an SDL_Renderer: a GPU renderer in a window on a machine with a GPU,
// SDL's software renderer in other windows and on a surface for headless screenshots; all go through this
// same code.
//
// Shapes (rectangles with round corners, ellipses, rings) are drawn from anti-aliased masks baked in their
// colour at the exact pixel size, so they blit one to one. Radial fills blit the quarters that are full
// and draw the rest as a fan of textured triangles. Textures are uploaded on first use and again when
// their version changes: as they are to a GPU (which keeps its own copy, so the texture's pixels are given
// back), in software written straight into the texture as ARGB8888 (the format SDL's blitters have fast
// paths for). With the software renderer, sprites drawn at another size are scaled once (area averaging)
// and cached, since stretching every frame would cost more than the whole frame's budget; of a sprite
// larger than the canvas only the part inside it is scaled. Unused textures are dropped after a while.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/sdl/SpriteScaling.h"

namespace rummy::platform {

class SdlDrawing : public Renderer {
 public:
  explicit SdlDrawing(SDL_Renderer* renderer);
  ~SdlDrawing() override;
  SdlDrawing(const SdlDrawing&) = delete;
  SdlDrawing& operator=(const SdlDrawing&) = delete;

  // Clears with the list's colour and draws every command; the caller presents.
  void render(const DrawList& list) override;
  // Draws only `parts` of the window (window pixels) again, each with the commands that touch it: the
  // rest of the target must still hold the frame before, which differs from `list` nowhere else.
  void renderParts(const DrawList& list, const std::vector<PixelRect>& parts);
  SDL_Renderer* sdlRenderer() const { return mRenderer; }

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    std::uint32_t version = 0;
    std::uint64_t lastUsed = 0;
    // Rows [opaqueBegin, opaqueEnd) hold no transparency: drawn upright and unfaded they are copied
    // without blending (most of a card with round corners). Software textures only.
    int opaqueBegin = 0, opaqueEnd = 0;
  };
  // A shape mask: kind, pixel size, corner radius and ring thickness in half pixels, colour.
  struct MaskKey {
    ShapeKind shape;
    int width, height, radius, thickness, rgb;
    bool operator==(const MaskKey&) const = default;
  };
  struct MaskKeyHash {
    std::size_t operator()(const MaskKey& k) const;
  };
  // A sprite region pre-scaled to the size it is drawn at (software renderer only), or the visible part
  // of that.
  struct ScaledKey {
    std::uint64_t textureId;
    std::uint32_t version;
    int x, y, w, h, width, height;
    int visibleX, visibleY, visibleWidth, visibleHeight;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    std::size_t operator()(const ScaledKey& k) const;
  };

  SDL_Texture* upload(const std::uint8_t* rgba, int width, int height, int pitch, CachedTexture& into);
  // A software texture whose pixels `write` puts in place.
  SDL_Texture* fill(int width, int height, CachedTexture& into,
                    const std::function<OpaqueRows(ArgbTarget)>& write);
  SDL_Texture* finish(SDL_Texture* texture);
  CachedTexture* textureFor(const DrawCommand& c);
  CachedTexture* scaledFor(const DrawCommand& c, int width, int height, PixelRegion visible);
  SDL_Texture* maskFor(const DrawCommand& c, int& width, int& height);
  void drawCommand(const DrawCommand& c, const SDL_Rect& canvas);
  void drawQuad(const DrawCommand& c, SDL_Texture* texture, const SDL_Rect* source, bool tinted);
  // An upright, unfaded, untinted texture drawn one to one: its opaque rows without blending.
  void drawSplit(const DrawCommand& c, const CachedTexture& texture);
  // Draws the part of the sector between two angles (degrees clockwise from the top) as a fan; `tinted`
  // multiplies by the command's colour (sprites), otherwise only its alpha applies (masks).
  void drawSector(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect source, float from,
                  float to, bool tinted);
  void drawRadial(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect source);
  void evict();

  SDL_Renderer* mRenderer;
  bool mSoftware = false;
  std::unordered_map<std::uint64_t, CachedTexture> mTextures;
  std::unordered_map<MaskKey, CachedTexture, MaskKeyHash> mMasks;
  std::unordered_map<ScaledKey, CachedTexture, ScaledKeyHash> mScaled;
  std::uint64_t mFrame = 0;
};

}  // namespace rummy::platform
