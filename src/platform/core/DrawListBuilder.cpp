#include "platform/core/DrawListBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Canvas.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Object.h"
#include "platform/core/Text.h"

namespace rummy::platform {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

// Where a local rectangle of `size` centred on `localCenter` lands on screen.
struct Placement {
  Vec2 center;
  Vec2 size;
  float angle;
  bool flipX;
  float unitX, unitY;  // pixels per local unit along each axis
};

Placement place(const Affine2& screen, Vec2 localCenter, Vec2 size) {
  Vec2 xAxis = screen.applyVector({1, 0});
  Vec2 yAxis = screen.applyVector({0, 1});
  // The canvas-to-screen map flips y, so an unmirrored object has a negative determinant here.
  bool mirrored = screen.determinant() > 0;
  Vec2 angleAxis = mirrored ? xAxis * -1.0f : xAxis;
  Placement p;
  p.center = screen.apply(localCenter);
  p.unitX = xAxis.length();
  p.unitY = yAxis.length();
  p.size = {size.x * p.unitX, size.y * p.unitY};
  p.angle = std::atan2(angleAxis.y, angleAxis.x) / DEG;
  p.flipX = mirrored;
  return p;
}

// A radial fill rounded to whole pixels of the sweep's outer edge: a fill that moved less than a pixel
// draws the same, so it leaves the list as it was and the window is not redrawn for it.
float sweptPixels(float fill, Vec2 pixelSize) {
  const float edge = std::max(1.0f, std::ceil(3.14159265f * std::max(pixelSize.x, pixelSize.y)));
  return std::round(fill * edge) / edge;
}

// Nothing of it can reach the canvas (a dialog waiting below the screen): it is left out of the list, so
// its picture is never made or uploaded.
bool offCanvas(const PixelRect& canvas, const Placement& p) {
  // Half the extents of the turned rectangle's bounding box.
  const float cosine = std::fabs(std::cos(p.angle * DEG)), sine = std::fabs(std::sin(p.angle * DEG));
  const float reachX = 0.5f * (cosine * p.size.x + sine * p.size.y);
  const float reachY = 0.5f * (sine * p.size.x + cosine * p.size.y);
  return p.center.x + reachX < static_cast<float>(canvas.x) ||
         p.center.x - reachX > static_cast<float>(canvas.x + canvas.width) ||
         p.center.y + reachY < static_cast<float>(canvas.y) ||
         p.center.y - reachY > static_cast<float>(canvas.y + canvas.height);
}

}  // namespace

DrawListBuilder::DrawListBuilder(const Canvas& canvas, DrawList& out) : mOut(out) {
  float s = canvas.scale();
  Vec2 screen = canvas.screenSize();
  mCanvasToScreen = {s, 0, 0, -s, screen.x / 2, screen.y / 2};
  mOut.width = static_cast<int>(screen.x);
  mOut.height = static_cast<int>(screen.y);
  mOut.canvas = canvas.referencePixels();
}

void DrawListBuilder::add(const Object& root) {
  visit(root, mCanvasToScreen, 1.0f);
}

void DrawListBuilder::visit(const Object& o, const Affine2& parent, float alpha) {
  if (!o.activeSelf()) return;
  Vec3 r = o.mLocalRotation, s = o.mLocalScale;
  Affine2 screen = parent * Affine2::compose(o.mLocalPosition.xy(), r.z,
                                             {s.x * std::cos(r.y * DEG), s.y * std::cos(r.x * DEG)});
  for (const auto& c : o.mComponents)
    if (c->mRole == ComponentRole::FadeGroup && c->mEnabled && !c->mDestroyed)
      alpha *= static_cast<const FadeGroup&>(*c).alpha();
  if (alpha <= 0) return;
  for (const auto& c : o.mComponents) {
    if (!c->mEnabled || c->mDestroyed) continue;
    if (c->mRole == ComponentRole::Image) addImage(static_cast<const Image&>(*c), o, screen, alpha);
    if (c->mRole == ComponentRole::Text) addText(static_cast<const Text&>(*c), o, screen, alpha);
  }
  for (const Object* child : o.mChildren) visit(*child, screen, alpha);
}

void DrawListBuilder::addImage(const Image& image, const Object& o, const Affine2& screen, float alpha) {
  Color color = image.color;
  color.a *= alpha;
  bool radial = image.fillMethod == Image::FillMethod::Radial;
  if (color.a <= 0 || (radial && image.fillAmount() <= 0)) return;
  Vec2 size = o.mSize;
  DrawCommand c;
  if (image.sprite.valid()) {
    Rect region = image.sprite.pixelRegion();
    if (image.preserveAspect && region.height > 0 && size.y > 0) {
      float aspect = region.width / region.height;
      if (size.x / size.y > aspect)
        size.x = size.y * aspect;
      else
        size.y = size.x / aspect;
    }
    c.kind = DrawCommand::Kind::Texture;
    const TextureData* data = image.sprite.texture.data();
    c.texture = data;
    c.textureId = data->id;
    c.textureVersion = data->version;
    c.region = region;
  } else {
    c.kind = DrawCommand::Kind::Shape;
    c.shape = image.shape;
  }
  Placement p = place(screen, {}, size);
  if (p.size.x < 0.01f || p.size.y < 0.01f || offCanvas(mOut.canvas, p)) return;
  float unit = std::min(p.unitX, p.unitY);
  c.center = p.center;
  c.size = p.size;
  if (image.turnsUnseen) {
    // Its axes' lengths wobble in the last bits as it turns; a 1/64 pixel is below anything drawn.
    c.angle = 0;
    c.size = {std::round(p.size.x * 64) / 64, std::round(p.size.y * 64) / 64};
  } else {
    c.angle = p.angle;
  }
  c.flipX = p.flipX;
  c.color = color;
  c.cornerRadius = image.shape == ShapeKind::RoundedRectangle ? image.cornerRadius * unit : 0;
  c.thickness = image.shape == ShapeKind::Ring ? image.ringThickness * unit : 0;
  c.fillAmount = radial ? sweptPixels(image.fillAmount(), p.size) : 1;
  if (c.fillAmount <= 0) return;
  c.radial = c.fillAmount < 1;
  c.clockwise = image.fillClockwise;
  mOut.commands.push_back(c);
}

void DrawListBuilder::addText(const Text& text, const Object& o, const Affine2& screen, float alpha) {
  Color color = text.color;
  color.a *= alpha;
  if (color.a <= 0 || text.text.empty() || text.fontSize <= 0) return;
  Font* font = text.resolvedFont();
  if (!font) return;
  float unitY = screen.applyVector({0, 1}).length();
  int pixelSize = std::clamp(static_cast<int>(std::lround(text.fontSize * unitY)), 1, 400);
  if (pixelSize < 3) return;  // too small to read
  const TextLayout& layout = text.cachedLayout(*font, pixelSize);
  const Texture& atlas = font->atlas(pixelSize);
  if (!atlas.valid()) return;
  Vec2 box = o.mSize;
  float left = text.align == TextAlign::Left    ? -box.x / 2
               : text.align == TextAlign::Right ? box.x / 2 - layout.size.x
                                                : -layout.size.x / 2;
  float top = text.verticalAlign == TextVerticalAlign::Top      ? box.y / 2
              : text.verticalAlign == TextVerticalAlign::Bottom ? -box.y / 2 + layout.size.y
                                                                : layout.size.y / 2;
  const TextureData* data = atlas.data();
  for (const PlacedGlyph& g : layout.glyphs) {
    Vec2 localCenter{left + g.box.x + g.box.width / 2, top - g.box.y - g.box.height / 2};
    Placement p = place(screen, localCenter, {g.box.width, g.box.height});
    if (offCanvas(mOut.canvas, p)) continue;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Texture;
    c.center = p.center;
    c.size = p.size;
    c.angle = p.angle;
    c.flipX = p.flipX;
    c.color = color;
    c.texture = data;
    c.textureId = data->id;
    c.textureVersion = data->version;
    c.region = g.atlasRegion;
    mOut.commands.push_back(c);
  }
}

}  // namespace rummy::platform
