#pragma once
// What a frame shows, in window pixels, in drawing order: the engine builds it from the scene and a
// renderer draws it. Two frames with equal lists look the same, which is how the loop skips redraws.

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace rummy::platform {

struct TextureData;

enum class ShapeKind : std::uint8_t { Rectangle, RoundedRectangle, Ellipse, Ring };

struct DrawCommand {
  enum class Kind : std::uint8_t { Texture, Shape };
  Kind kind = Kind::Shape;
  ShapeKind shape = ShapeKind::Rectangle;
  bool flipX = false, flipY = false;
  bool radial = false;    // radial fill: only the sector of `fillAmount` is drawn
  bool clockwise = true;  // from the top
  Vec2 center;            // pixels
  Vec2 size;              // pixels, unrotated
  float angle = 0;        // degrees, clockwise on screen
  Color color;            // tint, alpha included (fade groups applied)
  const TextureData* texture = nullptr;
  std::uint64_t textureId = 0;
  std::uint32_t textureVersion = 0;
  Rect region;             // texture pixels
  float cornerRadius = 0;  // pixels (rounded rectangle)
  float thickness = 0;     // pixels (ring)
  float fillAmount = 1;

  bool operator==(const DrawCommand&) const = default;
};

// Whole window pixels, origin at the top left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct DrawList {
  Color clearColor = colors::BLACK;  // of the canvas; the letterbox bands outside it are black
  int width = 0, height = 0;         // pixels
  PixelRect canvas;                  // nothing is drawn outside it
  std::vector<DrawCommand> commands;
  bool operator==(const DrawList&) const = default;
};

// Draws lists; implemented over SDL_Renderer (GPU or software) in platform/sdl.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(const DrawList& list) = 0;
};

}  // namespace rummy::platform
