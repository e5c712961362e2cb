#include "platform/sdl/SdlDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Texture.h"

namespace rummy::platform {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;
// Textures and masks not drawn for this many frames are released.
constexpr std::uint64_t EVICT_AFTER_FRAMES = 600;

SDL_Color toSdl(Color c) {
  auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Signed distance from p to the edge of a box of half extents `half` with round corners of radius r.
float roundedBoxDistance(float px, float py, float hw, float hh, float r) {
  float qx = std::fabs(px) - (hw - r), qy = std::fabs(py) - (hh - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Approximate signed distance to an ellipse with radii (a, b): good near the edge, which is what matters
// for the coverage of a pixel.
float ellipseDistance(float px, float py, float a, float b) {
  if (a <= 0 || b <= 0) return 1;
  float k0 = std::sqrt((px / a) * (px / a) + (py / b) * (py / b));
  float k1 = std::sqrt((px / (a * a)) * (px / (a * a)) + (py / (b * b)) * (py / (b * b)));
  if (k1 < 1e-6f) return -std::min(a, b);
  return k0 * (k0 - 1) / k1;
}

float coverage(float distance) {
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

std::uint64_t maskKey(const DrawCommand& c, int w, int h) {
  auto q = [](float v) { return static_cast<std::uint64_t>(std::lround(std::max(0.0f, v) * 4)) & 0xFFF; };
  return (static_cast<std::uint64_t>(c.shape) << 60) | (static_cast<std::uint64_t>(w & 0x3FFF) << 46) |
         (static_cast<std::uint64_t>(h & 0x3FFF) << 32) | (q(c.cornerRadius) << 12) | q(c.thickness);
}

}  // namespace

SdlDrawing::SdlDrawing(SDL_Renderer* renderer) : mRenderer(renderer) {}

SdlDrawing::~SdlDrawing() {
  for (auto& [id, t] : mTextures) SDL_DestroyTexture(t.texture);
  for (auto& [id, t] : mMasks) SDL_DestroyTexture(t.texture);
}

SDL_Texture* SdlDrawing::textureFor(const DrawCommand& c) {
  CachedTexture& cached = mTextures[c.textureId];
  cached.lastUsed = mFrame;
  const TextureData& data = *c.texture;
  if (cached.texture) {
    if (cached.version == c.textureVersion) return cached.texture;
    int w = 0, h = 0;
    SDL_QueryTexture(cached.texture, nullptr, nullptr, &w, &h);
    if (w == data.width && h == data.height) {
      SDL_UpdateTexture(cached.texture, nullptr, data.rgba.data(), data.width * 4);
      cached.version = c.textureVersion;
      return cached.texture;
    }
    SDL_DestroyTexture(cached.texture);
    cached.texture = nullptr;
  }
  cached.texture =
      SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, data.width, data.height);
  if (!cached.texture) return nullptr;
  SDL_UpdateTexture(cached.texture, nullptr, data.rgba.data(), data.width * 4);
  SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
  cached.version = c.textureVersion;
  return cached.texture;
}

SDL_Texture* SdlDrawing::maskFor(const DrawCommand& c, int& w, int& h) {
  w = std::max(1, static_cast<int>(std::lround(c.size.x)));
  h = std::max(1, static_cast<int>(std::lround(c.size.y)));
  std::uint64_t key = maskKey(c, w, h);
  CachedTexture& cached = mMasks[key];
  cached.lastUsed = mFrame;
  if (cached.texture) return cached.texture;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
  float hw = static_cast<float>(w) / 2, hh = static_cast<float>(h) / 2;
  float radius = std::min({c.cornerRadius, hw, hh});
  float inset = std::min({c.thickness, hw, hh});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float px = static_cast<float>(x) + 0.5f - hw, py = static_cast<float>(y) + 0.5f - hh;
      float a = 1;
      switch (c.shape) {
        case ShapeKind::Rectangle:
          a = 1;
          break;
        case ShapeKind::RoundedRectangle:
          a = coverage(roundedBoxDistance(px, py, hw, hh, radius));
          break;
        case ShapeKind::Ellipse:
          a = coverage(ellipseDistance(px, py, hw, hh));
          break;
        case ShapeKind::Ring:
          a = coverage(ellipseDistance(px, py, hw, hh)) *
              (1 - coverage(ellipseDistance(px, py, hw - inset, hh - inset)));
          break;
      }
      rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  cached.texture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!cached.texture) return nullptr;
  SDL_UpdateTexture(cached.texture, nullptr, rgba.data(), w * 4);
  SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
  return cached.texture;
}

void SdlDrawing::drawQuad(const DrawCommand& c, SDL_Texture* texture, const SDL_Rect* source) {
  SDL_Color color = toSdl(c.color);
  SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(texture, color.a);
  SDL_FRect dst{c.center.x - c.size.x / 2, c.center.y - c.size.y / 2, c.size.x, c.size.y};
  bool turned = std::fabs(c.angle) > 0.01f;
  if (!turned && !c.flipX) {
    SDL_RenderCopyF(mRenderer, texture, source, &dst);
    return;
  }
  SDL_RenderCopyExF(mRenderer, texture, source, &dst, c.angle, nullptr,
                    c.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void SdlDrawing::drawRadial(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect src) {
  // A fan from the centre over the filled sector, swept from the top; points are on the rectangle's edge.
  float hw = c.size.x / 2, hh = c.size.y / 2;
  float sweep = std::clamp(c.fillAmount, 0.0f, 1.0f) * 360;
  float side = c.clockwise ? 1.0f : -1.0f;
  auto edgePoint = [&](float degrees) {  // clockwise from the top, y up
    float dx = std::sin(degrees * DEG) * side, dy = std::cos(degrees * DEG);
    float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                       std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
    return Vec2{dx * t, dy * t};
  };
  std::vector<float> angles{0};
  float cornerAngle = std::atan2(hw, hh) / DEG;
  for (float corner : {cornerAngle, 180 - cornerAngle, 180 + cornerAngle, 360 - cornerAngle})
    if (corner < sweep) angles.push_back(corner);
  angles.push_back(sweep);
  float cs = std::cos(c.angle * DEG), sn = std::sin(c.angle * DEG);
  SDL_Color color = toSdl(c.color);
  auto vertex = [&](Vec2 local) {  // local: y up, pixels from the centre
    float x = c.flipX ? -local.x : local.x, y = -local.y;
    SDL_Vertex v;
    v.position = {c.center.x + x * cs - y * sn, c.center.y + x * sn + y * cs};
    v.color = color;
    float u = (local.x + hw) / (2 * hw), w = (hh - local.y) / (2 * hh);
    v.tex_coord = {(src.x + u * src.width) / texW, (src.y + w * src.height) / texH};
    return v;
  };
  std::vector<SDL_Vertex> vertices;
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    vertices.push_back(vertex({0, 0}));
    vertices.push_back(vertex(edgePoint(angles[i])));
    vertices.push_back(vertex(edgePoint(angles[i + 1])));
  }
  if (texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  }
  SDL_RenderGeometry(mRenderer, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void SdlDrawing::render(const DrawList& list) {
  ++mFrame;
  SDL_Color clear = toSdl(list.clearColor);
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(mRenderer, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(mRenderer);
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
  for (const DrawCommand& c : list.commands) {
    if (c.kind == DrawCommand::Kind::Texture) {
      if (!c.texture) continue;
      SDL_Texture* texture = textureFor(c);
      if (!texture) continue;
      if (c.radial) {
        drawRadial(c, texture, static_cast<float>(c.texture->width), static_cast<float>(c.texture->height),
                   c.region);
        continue;
      }
      SDL_Rect source{static_cast<int>(c.region.x), static_cast<int>(c.region.y),
                      static_cast<int>(c.region.width), static_cast<int>(c.region.height)};
      drawQuad(c, texture, &source);
      continue;
    }
    bool turned = std::fabs(c.angle) > 0.01f;
    if (c.shape == ShapeKind::Rectangle && !c.radial && !turned) {
      SDL_Color color = toSdl(c.color);
      SDL_SetRenderDrawColor(mRenderer, color.r, color.g, color.b, color.a);
      SDL_FRect r{c.center.x - c.size.x / 2, c.center.y - c.size.y / 2, c.size.x, c.size.y};
      SDL_RenderFillRectF(mRenderer, &r);
      continue;
    }
    int w = 0, h = 0;
    SDL_Texture* mask = maskFor(c, w, h);
    if (!mask) continue;
    if (c.radial) {
      drawRadial(c, mask, static_cast<float>(w), static_cast<float>(h),
                 {0, 0, static_cast<float>(w), static_cast<float>(h)});
      continue;
    }
    DrawCommand exact = c;
    exact.size = {static_cast<float>(w), static_cast<float>(h)};  // the mask's own size: no resampling
    drawQuad(exact, mask, nullptr);
  }
  evict();
}

void SdlDrawing::evict() {
  if (mFrame % 120 != 0) return;
  for (auto* cache : {&mTextures, &mMasks})
    for (auto it = cache->begin(); it != cache->end();) {
      if (mFrame - it->second.lastUsed > EVICT_AFTER_FRAMES) {
        SDL_DestroyTexture(it->second.texture);
        it = cache->erase(it);
      } else {
        ++it;
      }
    }
}

}  // namespace rummy::platform
