#pragma once
// Draws the engine's draw lists with an SDL_Renderer: a GPU renderer in the window, SDL's software
// renderer on a surface for headless screenshots; both go through this same code.
//
// Shapes (rectangles with round corners, ellipses, rings) are drawn from anti-aliased white masks baked
// at the exact pixel size and tinted; radial fills draw the mask or sprite as a fan of textured
// triangles over the filled sector. Textures are uploaded on first use and again when their version
// changes; unused ones are dropped after a while.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

#include "platform/core/DrawList.h"

namespace rummy::platform {

class SdlDrawing : public Renderer {
 public:
  explicit SdlDrawing(SDL_Renderer* renderer);
  ~SdlDrawing() override;
  SdlDrawing(const SdlDrawing&) = delete;
  SdlDrawing& operator=(const SdlDrawing&) = delete;

  // Clears with the list's colour and draws every command; the caller presents.
  void render(const DrawList& list) override;
  SDL_Renderer* sdlRenderer() const { return mRenderer; }

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    std::uint32_t version = 0;
    std::uint64_t lastUsed = 0;
  };
  SDL_Texture* textureFor(const DrawCommand& c);
  SDL_Texture* maskFor(const DrawCommand& c, int& w, int& h);
  void drawQuad(const DrawCommand& c, SDL_Texture* texture, const SDL_Rect* source);
  void drawRadial(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect source);
  void evict();

  SDL_Renderer* mRenderer;
  std::unordered_map<std::uint64_t, CachedTexture> mTextures;
  std::unordered_map<std::uint64_t, CachedTexture> mMasks;
  std::uint64_t mFrame = 0;
};

}  // namespace rummy::platform
