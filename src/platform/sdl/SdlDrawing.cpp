/*
 * Draws a frame's command list through an SDL renderer, either whole or only within damaged parts.
 * Each command goes through drawCommand, which picks the cheapest way to show it: a plain fill, a
 * blit of a cached texture, or a triangle fan for partial radial fills. Three caches hold uploaded
 * pictures, shape masks and pictures already scaled to their drawn size; entries are stamped with
 * the frame counter when used, and evict drops the stale ones. The software renderer takes its own
 * paths, scaling ahead of the blit and copying opaque rows without blending.
 */
#include "platform/sdl/SdlDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/FrameDamage.h"
#include "platform/core/Texture.h"
#include "platform/sdl/SpriteScaling.h"

namespace rummy::platform {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;
// Textures and masks not drawn for this many frames are released.
constexpr std::uint64_t EVICT_AFTER_FRAMES = 300;

// Clamps first, so values outside 0 to 1 saturate instead of wrapping in the byte; 0.5 gives
// 127.5, which rounds to 128.
Uint8 channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
SDL_Color toSdl(Color c) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Signed distance from p to the edge of a box of half extents (hw, hh) with round corners of radius r.
float roundedBoxDistance(float px, float py, float hw, float hh, float r) {
  // Measures from the inner box that is left when the radius is taken off each side. With hw 10,
  // hh 5 and r 2, the point (10, 0) gives qx 2 and qy -3, so 2 + 0 - 2 = 0: exactly on the edge.
  // Negative results are inside.
  float qx = std::fabs(px) - (hw - r), qy = std::fabs(py) - (hh - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Approximate signed distance to an ellipse with radii (a, b): good near the edge, which is what matters
// for a pixel's coverage.
float ellipseDistance(float px, float py, float a, float b) {
  // A radius of zero or less has no inside; a distance of 1 gives zero coverage, so a ring thick
  // enough to use up its hole comes out filled.
  if (a <= 0 || b <= 0) return 1;
  float k0 = std::sqrt((px / a) * (px / a) + (py / b) * (py / b));
  float k1 = std::sqrt((px / (a * a)) * (px / (a * a)) + (py / (b * b)) * (py / (b * b)));
  // At the centre both k0 and k1 approach zero; this returns the depth there instead of dividing
  // by nearly nothing.
  if (k1 < 1e-6f) return -std::min(a, b);
  // For a circle this is exact: with radii of 10 and the point (9, 0), k0 is 0.9 and k1 is 0.09,
  // giving -1.
  return k0 * (k0 - 1) / k1;
}

// Turns a distance in pixels into a one-pixel soft edge: 0.5 for a pixel centre on the edge, 1
// from half a pixel inside, 0 from half a pixel outside.
float coverage(float distance) {
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

}  // namespace

std::size_t SdlDrawing::MaskKeyHash::operator()(const MaskKey& k) const {
  std::size_t h = std::hash<int>()(static_cast<int>(k.shape));
  // The multiplication binds tighter than the xor, so each field is mixed into a hash already
  // scrambled by the ones before it, and swapping width and height changes the result.
  for (int v : {k.width, k.height, k.radius, k.thickness, k.rgb}) h = h * 1000003u ^ std::hash<int>()(v);
  return h;
}

std::size_t SdlDrawing::ScaledKeyHash::operator()(const ScaledKey& k) const {
  std::size_t h = std::hash<std::uint64_t>()(k.textureId);
  for (std::uint64_t v :
       {std::uint64_t{k.version}, std::uint64_t(k.x), std::uint64_t(k.y), std::uint64_t(k.w),
        std::uint64_t(k.h), std::uint64_t(k.width), std::uint64_t(k.height), std::uint64_t(k.visibleX),
        std::uint64_t(k.visibleY), std::uint64_t(k.visibleWidth), std::uint64_t(k.visibleHeight)})
    h = h * 1000003u ^ std::hash<std::uint64_t>()(v);
  return h;
}

SdlDrawing::SdlDrawing(SDL_Renderer* renderer) : mRenderer(renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) mSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The textures belong to the renderer passed in, so this object has to go before that renderer is
// destroyed.
SdlDrawing::~SdlDrawing() {
  for (auto& [id, t] : mTextures) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : mMasks) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : mScaled) SDL_DestroyTexture(t.texture);
}

// Makes a texture from RGBA bytes and records its opaque rows in `into`. In software the bytes are
// converted to ARGB while being copied, which also finds those rows. Returns null when SDL cannot
// make the texture.
SDL_Texture* SdlDrawing::upload(const std::uint8_t* rgba, int width, int height, int pitch,
                                CachedTexture& into) {
  if (mSoftware)
    return fill(width, height, into,
                [&](ArgbTarget target) { return copyRgbaToArgb(rgba, width, height, pitch, target); });
  // A GPU renderer takes the bytes as they are.
  SDL_Texture* texture =
      SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, rgba, pitch);
  // An empty band means no row is known to be opaque. The entry may have held an earlier version
  // of the picture, so the old band must not survive.
  into.opaqueBegin = into.opaqueEnd = 0;
  return finish(texture);
}

// Creates a streaming texture and lets `write` produce its pixels and report the opaque rows. The
// locked memory has no promised contents, so `write` must set each pixel, and it must step by the
// given pitch, which can exceed width * 4.
SDL_Texture* SdlDrawing::fill(int width, int height, CachedTexture& into,
                              const std::function<OpaqueRows(ArgbTarget)>& write) {
  // A streaming texture of the software renderer is a surface of its own that locking hands out: the
  // pixels are written once, where they stay.
  SDL_Texture* texture =
      SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  const OpaqueRows opaque = write({static_cast<std::uint8_t*>(pixels), pitch});
  // Unlocking comes before any drawing with the texture, and the pointer given to `write` is dead
  // from here on.
  SDL_UnlockTexture(texture);
  into.opaqueBegin = opaque.begin;
  into.opaqueEnd = opaque.end;
  return finish(texture);
}

SDL_Texture* SdlDrawing::finish(SDL_Texture* texture) {
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

// Finds or makes the texture for a whole picture. An entry is kept per texture id and rebuilt when
// the version differs, so a changed picture replaces its old upload. After a failed upload the
// entry stays with a null texture, and the next draw tries again.
SdlDrawing::CachedTexture* SdlDrawing::textureFor(const DrawCommand& c) {
  CachedTexture& cached = mTextures[c.textureId];
  cached.lastUsed = mFrame;
  if (cached.texture && cached.version == c.textureVersion) return &cached;
  if (cached.texture) SDL_DestroyTexture(cached.texture);
  const TextureData& data = *c.texture;
  cached.texture = upload(data.pixels().data(), data.width, data.height, data.width * 4, cached);
  cached.version = c.textureVersion;
  // The GPU keeps its own copy; the software renderer scales from these pixels again for each new size.
  if (cached.texture && !mSoftware) data.releasePixels();
  return cached.texture ? &cached : nullptr;
}

// Returns the `visible` part of the picture's region as it looks scaled to width x height. The
// version is part of the key, so a changed picture gets a new entry while the old one ages out
// through evict. The tint is not in the key: drawQuad applies it, so one scaled copy serves any
// colour.
SdlDrawing::CachedTexture* SdlDrawing::scaledFor(const DrawCommand& c, int width, int height,
                                                 PixelRegion visible) {
  ScaledKey key{c.textureId,
                c.textureVersion,
                static_cast<int>(c.region.x),
                static_cast<int>(c.region.y),
                static_cast<int>(c.region.width),
                static_cast<int>(c.region.height),
                width,
                height,
                visible.x,
                visible.y,
                visible.width,
                visible.height};
  CachedTexture& cached = mScaled[key];
  cached.lastUsed = mFrame;
  if (cached.texture) return &cached;
  const TextureData& data = *c.texture;
  // Keeps the source region inside the picture and at least one pixel in size. With a picture 64
  // wide and a region starting at 70, sx0 becomes 63 and sw becomes 1.
  int sx0 = std::clamp(key.x, 0, data.width - 1), sy0 = std::clamp(key.y, 0, data.height - 1);
  int sw = std::clamp(key.w, 1, data.width - sx0), sh = std::clamp(key.h, 1, data.height - sy0);
  cached.texture = fill(visible.width, visible.height, cached, [&](ArgbTarget target) {
    return scaleSprite(data.pixels(), data.width, {sx0, sy0, sw, sh}, width, height, visible, target);
  });
  return cached.texture ? &cached : nullptr;
}

// Returns a texture of the shape with its colour baked in and its edge coverage as alpha, and sets
// `w` and `h` to the rounded size, at least 1 x 1. The command's own alpha is left out of both key
// and pixels and applied when drawing, so a fading shape keeps using one mask.
SDL_Texture* SdlDrawing::maskFor(const DrawCommand& c, int& w, int& h) {
  w = std::max(1, static_cast<int>(std::lround(c.size.x)));
  h = std::max(1, static_cast<int>(std::lround(c.size.y)));
  SDL_Color rgb = toSdl(c.color);
  // Radius and thickness are keyed in half pixels to limit near-duplicates: 4.3 and 4.5 both give
  // 9 and share the mask built for whichever came first.
  MaskKey key{c.shape,
              w,
              h,
              static_cast<int>(std::lround(c.cornerRadius * 2)),
              static_cast<int>(std::lround(c.thickness * 2)),
              (rgb.r << 16) | (rgb.g << 8) | rgb.b};
  CachedTexture& cached = mMasks[key];
  cached.lastUsed = mFrame;
  if (cached.texture) return cached.texture;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  float hw = static_cast<float>(w) / 2, hh = static_cast<float>(h) / 2;
  // Capping at half the smaller side keeps the corners from overlapping; an oversized radius gives
  // a pill shape.
  float radius = std::min({c.cornerRadius, hw, hh});
  float inset = std::min({c.thickness, hw, hh});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Samples at pixel centres, measured from the middle of the mask: for w 4, columns 0 to 3
      // give -1.5, -0.5, 0.5 and 1.5.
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
          // A ring is the outer ellipse times whatever the inner one leaves uncovered, so both of
          // its edges are soft.
          a = coverage(ellipseDistance(px, py, hw, hh)) *
              (1 - coverage(ellipseDistance(px, py, hw - inset, hh - inset)));
          break;
      }
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // The colour is written even where alpha is zero, so filtering across the edge does not
      // blend in a foreign colour.
      p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
      p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  cached.texture = upload(rgba.data(), w, h, w * 4, cached);
  return cached.texture;
}

// Draws one textured rectangle, stretched to the command's size and turned about its centre.
// Colour and alpha modulation stay on a cached texture between draws, so both are set here each
// time; untinted textures get white to cancel an earlier tint.
void SdlDrawing::drawQuad(const DrawCommand& c, SDL_Texture* texture, const SDL_Rect* source, bool tinted) {
  SDL_Color color = toSdl(c.color);
  if (tinted)
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
  else
    SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, color.a);
  SDL_FRect dst{c.center.x - c.size.x / 2, c.center.y - c.size.y / 2, c.size.x, c.size.y};
  if (std::fabs(c.angle) <= 0.01f && !c.flipX) {
    SDL_RenderCopyF(mRenderer, texture, source, &dst);
    return;
  }
  SDL_RenderCopyExF(mRenderer, texture, source, &dst, c.angle, nullptr,
                    c.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

// Draws an upright, untinted picture at one texture row per screen row, in up to three bands. For
// height 100 with opaque rows 10 to 90, rows 0 to 10 and 90 to 100 are blended and the 80 between
// are copied outright, which is cheaper in software.
void SdlDrawing::drawSplit(const DrawCommand& c, const CachedTexture& t) {
  int w = static_cast<int>(c.size.x), h = static_cast<int>(c.size.y);
  float left = c.center.x - c.size.x / 2, top = c.center.y - c.size.y / 2;
  SDL_SetTextureColorMod(t.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(t.texture, 255);
  auto band = [&](int from, int to, SDL_BlendMode mode) {
    if (to <= from) return;
    SDL_SetTextureBlendMode(t.texture, mode);
    SDL_Rect s{0, from, w, to - from};
    SDL_FRect d{left, top + static_cast<float>(from), static_cast<float>(w), static_cast<float>(to - from)};
    SDL_RenderCopyF(mRenderer, t.texture, &s, &d);
  };
  band(0, t.opaqueBegin, SDL_BLENDMODE_BLEND);
  band(t.opaqueBegin, t.opaqueEnd, SDL_BLENDMODE_NONE);
  band(t.opaqueEnd, h, SDL_BLENDMODE_BLEND);
  // The texture stays in its cache and drawQuad does not set a blend mode, so blending must be
  // restored or its transparent pixels would later be drawn solid.
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
}

// Draws the part of a rectangle between two angles as a fan of triangles around its centre. Angles
// run from the top in the command's direction of fill, with 0 <= from <= to <= 360. `texW` and
// `texH` are the full texture's size, needed to turn `src` into 0 to 1 texture coordinates.
void SdlDrawing::drawSector(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect src,
                            float from, float to, bool tinted) {
  float hw = c.size.x / 2, hh = c.size.y / 2;
  float side = c.clockwise ? 1.0f : -1.0f;
  auto edgePoint = [&](float degrees) {  // clockwise from the top, y up; on the rectangle's edge
    float dx = std::sin(degrees * DEG) * side, dy = std::cos(degrees * DEG);
    float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                       std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
    return Vec2{dx * t, dy * t};
  };
  std::vector<float> angles{from};
  // The angle from the top to the top right corner: a 100 x 50 rectangle gives about 63.4 degrees,
  // so its corners lie at 63.4, 116.6, 243.4 and 296.6. Those inside the sweep become fan points;
  // without them a triangle would cut straight across the corner.
  float corner = std::atan2(hw, hh) / DEG;
  for (float a : {corner, 180 - corner, 180 + corner, 360 - corner})
    if (a > from && a < to) angles.push_back(a);
  angles.push_back(to);
  float cs = std::cos(c.angle * DEG), sn = std::sin(c.angle * DEG);
  SDL_Color color = toSdl(c.color);
  if (!tinted) color.r = color.g = color.b = 255;  // a mask carries its colour
  auto vertex = [&](Vec2 local) {                  // local: y up, pixels from the centre
    // The flip mirrors the position but not the texture coordinate, which is what mirrors the
    // picture. It happens before the turn, and y changes sign because screen rows grow downwards.
    float x = c.flipX ? -local.x : local.x, y = -local.y;
    SDL_Vertex v;
    // With y downwards this turns clockwise for positive angles, as SDL's own rotated copy does:
    // at 90 degrees the top point (0, -1) lands at (1, 0), on the right.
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
  // The colour is already in the vertices, so modulation left by an earlier draw is cleared to
  // keep it from counting too.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderGeometry(mRenderer, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

// Draws a partly filled picture or mask, starting at the top. Pictures, flipped shapes and turned
// shapes that are not round go to drawSector in one piece; other masks are split into quarters so
// that most of the area can be blitted.
void SdlDrawing::drawRadial(const DrawCommand& c, SDL_Texture* texture, float texW, float texH, Rect src) {
  float sweep = std::clamp(c.fillAmount, 0.0f, 1.0f) * 360;
  bool upright = std::fabs(c.angle) <= 0.01f;
  // A round mask looks the same turned, so a turned fill is an upright one that starts further round.
  bool round =
      (c.shape == ShapeKind::Ellipse || c.shape == ShapeKind::Ring) && std::fabs(c.size.x - c.size.y) < 1;
  bool mask = c.kind == DrawCommand::Kind::Shape;
  if (!mask || c.flipX || (!upright && !round)) {
    drawSector(c, texture, texW, texH, src, 0, sweep, !mask);
    return;
  }
  // Screen angles, clockwise from the top.
  float from = c.clockwise ? c.angle : c.angle - sweep;
  from -= 360 * std::floor(from / 360);
  float to = from + sweep;
  DrawCommand upright0 = c;
  upright0.angle = 0;
  upright0.clockwise = true;
  int w = static_cast<int>(src.width), h = static_cast<int>(src.height);
  // Whole pixel halves, so neighbouring quarters neither overlap nor leave a gap: a width of 41
  // splits into 20 on the left and 21 on the right.
  int midX = w / 2, midY = h / 2;
  float left = c.center.x - c.size.x / 2, top = c.center.y - c.size.y / 2;
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, toSdl(c.color).a);
  // Whole quarters are plain blits; only the partly filled ones are fans.
  for (int k = static_cast<int>(from / 90); k * 90 < to; ++k) {
    float a = std::max(from, static_cast<float>(k * 90)), b = std::min(to, static_cast<float>(k * 90 + 90));
    if (b - a < 0.01f) continue;
    int q = k % 4;  // 0 top right, 1 bottom right, 2 bottom left, 3 top left
    if (b - a > 89.99f) {
      bool rightSide = q == 0 || q == 1, topSide = q == 0 || q == 3;
      SDL_Rect r{rightSide ? midX : 0, topSide ? 0 : midY, rightSide ? w - midX : midX,
                 topSide ? midY : h - midY};
      SDL_FRect d{left + static_cast<float>(r.x), top + static_cast<float>(r.y), static_cast<float>(r.w),
                  static_cast<float>(r.h)};
      SDL_RenderCopyF(mRenderer, texture, &r, &d);
    } else {
      // Brings a quarter from the second turn back under 360, where drawSector looks for corners:
      // 450 to 480 becomes 90 to 120.
      float shift = static_cast<float>(k / 4) * 360;
      drawSector(upright0, texture, texW, texH, src, a - shift, b - shift, false);
    }
  }
}

void SdlDrawing::render(const DrawList& list) {
  ++mFrame;
  SDL_Color clear = toSdl(list.clearColor);
  // With blending off, the fills below replace what was there, including its alpha.
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
  SDL_RenderSetClipRect(mRenderer, nullptr);
  SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
  SDL_RenderClear(mRenderer);  // the letterbox bands
  const SDL_Rect canvas{list.canvas.x, list.canvas.y, list.canvas.width, list.canvas.height};
  if (canvas.w <= 0 || canvas.h <= 0) return;
  SDL_RenderSetClipRect(mRenderer, &canvas);
  SDL_SetRenderDrawColor(mRenderer, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderFillRect(mRenderer, &canvas);
  for (const DrawCommand& c : list.commands) drawCommand(c, canvas);
  SDL_RenderSetClipRect(mRenderer, nullptr);
  evict();
}

// Repaints only the given parts and leaves the other pixels of the target alone, so the previous
// frame must still be there. Each part is wiped and then redrawn in list order under its own clip,
// so overlapping parts cost time but never blend a command twice over old pixels.
void SdlDrawing::renderParts(const DrawList& list, const std::vector<PixelRect>& parts) {
  ++mFrame;
  const SDL_Color clear = toSdl(list.clearColor);
  const SDL_Rect canvas{list.canvas.x, list.canvas.y, list.canvas.width, list.canvas.height};
  for (const PixelRect& part : parts) {
    const SDL_Rect whole{part.x, part.y, part.width, part.height};
    SDL_Rect inside;
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(mRenderer, &whole);
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderFillRect(mRenderer, &whole);  // what of it lies in the letterbox bands
    if (!SDL_IntersectRect(&whole, &canvas, &inside)) continue;
    SDL_RenderSetClipRect(mRenderer, &inside);
    SDL_SetRenderDrawColor(mRenderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(mRenderer, &inside);
    const std::vector<PixelRect> only{part};
    // The test only saves work; the clip rectangle is what keeps a command that reaches beyond the
    // part from painting outside it.
    for (const DrawCommand& c : list.commands)
      if (FrameDamage::touches(only, FrameDamage::bounds(c))) drawCommand(c, canvas);
  }
  SDL_RenderSetClipRect(mRenderer, nullptr);
  evict();
}

// Chooses how one command is drawn. `canvas` serves only to crop oversized pictures here; the
// callers set the clip.
void SdlDrawing::drawCommand(const DrawCommand& c, const SDL_Rect& canvas) {
  if (c.kind == DrawCommand::Kind::Texture) {
    if (!c.texture) return;
    SDL_Rect source{static_cast<int>(c.region.x), static_cast<int>(c.region.y),
                    static_cast<int>(c.region.width), static_cast<int>(c.region.height)};
    if (c.radial) {
      if (CachedTexture* t = textureFor(c))
        drawRadial(c, t->texture, static_cast<float>(c.texture->width), static_cast<float>(c.texture->height),
                   c.region);
      return;
    }
    int w = static_cast<int>(std::lround(c.size.x)), h = static_cast<int>(std::lround(c.size.y));
    bool plain = std::fabs(c.angle) <= 0.01f && !c.flipX && c.color == colors::WHITE;
    // In software a picture whose size changes is scaled once and cached instead of being rescaled
    // on each blit. Above 4096 pixels a side no copy is kept, and SDL stretches the full texture
    // instead.
    if (mSoftware && (w != source.w || h != source.h) && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
      const float left = c.center.x - static_cast<float>(w) / 2, top = c.center.y - static_cast<float>(h) / 2;
      PixelRegion visible{0, 0, w, h};
      // Larger than the canvas (a backdrop): only the part inside it is scaled and kept.
      if ((w > canvas.w || h > canvas.h) && std::fabs(c.angle) <= 0.01f && !c.flipX) {
        // Finds the canvas's edges in the scaled picture's own coordinates. A width of 1000
        // centred at 400 has left -100; on a canvas from 0 to 800 this gives x0 100 and x1 900, so
        // 800 columns are kept. Taking x0 as the lower bound for x1 keeps the width from going
        // negative when the picture is off the canvas.
        const int x0 = std::clamp(canvas.x - static_cast<int>(left), 0, w),
                  y0 = std::clamp(canvas.y - static_cast<int>(top), 0, h);
        const int x1 = std::clamp(canvas.x + canvas.w - static_cast<int>(left), x0, w),
                  y1 = std::clamp(canvas.y + canvas.h - static_cast<int>(top), y0, h);
        if (x1 == x0 || y1 == y0) return;
        visible = {x0, y0, x1 - x0, y1 - y0};
      }
      if (CachedTexture* scaled = scaledFor(c, w, h, visible)) {
        // The cached piece is already at its final size, so the command is narrowed to that piece
        // and placed where it sat in the full picture: in the example above, centre -100 + 100 +
        // 400 = 400.
        DrawCommand exact = c;
        exact.size = {static_cast<float>(visible.width), static_cast<float>(visible.height)};
        exact.center = {left + static_cast<float>(visible.x) + exact.size.x / 2,
                        top + static_cast<float>(visible.y) + exact.size.y / 2};
        // Splitting costs up to three copies instead of one, so it is used only when more than
        // half the rows can skip blending.
        if (plain && scaled->opaqueEnd - scaled->opaqueBegin > visible.height / 2)
          drawSplit(exact, *scaled);
        else
          drawQuad(exact, scaled->texture, nullptr, true);
      }
      return;
    }
    if (CachedTexture* t = textureFor(c)) {
      bool whole =
          source.x == 0 && source.y == 0 && source.w == c.texture->width && source.h == c.texture->height;
      if (mSoftware && plain && whole && w == source.w && h == source.h &&
          t->opaqueEnd - t->opaqueBegin > h / 2)
        drawSplit(c, *t);
      else
        drawQuad(c, t->texture, &source, true);
    }
    return;
  }
  bool upright = std::fabs(c.angle) <= 0.01f;
  // An upright full rectangle needs no soft edges, so it is filled directly and takes no room in
  // the mask cache. Turned or radial ones go through a mask below.
  if (c.shape == ShapeKind::Rectangle && !c.radial && upright) {
    SDL_Color color = toSdl(c.color);
    SDL_SetRenderDrawBlendMode(mRenderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(mRenderer, color.r, color.g, color.b, color.a);
    SDL_FRect r{c.center.x - c.size.x / 2, c.center.y - c.size.y / 2, c.size.x, c.size.y};
    SDL_RenderFillRectF(mRenderer, &r);
    return;
  }
  int w = 0, h = 0;
  SDL_Texture* mask = maskFor(c, w, h);
  if (!mask) return;
  DrawCommand exact = c;
  exact.size = {static_cast<float>(w), static_cast<float>(h)};  // the mask's own size: no resampling
  if (c.radial) {
    drawRadial(exact, mask, static_cast<float>(w), static_cast<float>(h),
               {0, 0, static_cast<float>(w), static_cast<float>(h)});
    return;
  }
  drawQuad(exact, mask, nullptr, false);  // the colour is in the mask
}

// Sweeps the caches on every 60th frame. Together with the 300-frame limit, an entry goes between
// 301 and 360 frames after its last use: one last used in frame 119 goes in frame 420.
void SdlDrawing::evict() {
  if (mFrame % 60 != 0) return;
  auto sweep = [&](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (mFrame - it->second.lastUsed > EVICT_AFTER_FRAMES) {
        SDL_DestroyTexture(it->second.texture);
        // Erasing returns the next entry, so the loop advances only in the other branch.
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(mTextures);
  sweep(mMasks);
  sweep(mScaled);
}

}  // namespace rummy::platform
