#include "art/AppIconPainter.h"

#include "art/SuitShapes.h"

namespace rummy::art {

namespace {

constexpr Rgba FELT_LIGHT{44, 150, 82, 255};
constexpr Rgba FELT_DARK{10, 64, 34, 255};
constexpr Rgba CARD_WHITE{250, 248, 240, 255};
constexpr Rgba CARD_EDGE{120, 120, 110, 255};
constexpr Rgba SHADOW{0, 0, 0, 70};

// One card of the fan: its top-left corner at (x, y), `w` wide, with a large suit in its middle and a
// small one in its top-left corner.
void paintCard(PixelCanvas& icon, float x, float y, float w, CardSymbols suit) {
  const float h = w * 4.0f / 3.0f, radius = w * 0.1f, edge = w * 0.025f;
  icon.fill(roundedRect(x + w * 0.04f, y + w * 0.06f, x + w * 1.04f, y + h + w * 0.06f, radius), SHADOW);
  icon.fillAndStroke(roundedRect(x, y, x + w, y + h, radius), CARD_WHITE, edge, CARD_EDGE);
  icon.fill(suitShape(suit, x + w * 0.5f, y + h * 0.55f, w * 0.62f), suitColor(suit));
  icon.fill(suitShape(suit, x + w * 0.2f, y + h * 0.14f, w * 0.2f), suitColor(suit));
}

}  // namespace

PixelCanvas AppIconPainter::paint(int size, bool maskable) {
  PixelCanvas icon(size, size);
  const float s = static_cast<float>(size);
  const Shape square = roundedRect(0, 0, s, s, maskable ? 0.0f : s * 0.22f);
  icon.fill(square, radialGradient(s * 0.5f, s * 0.4f, s * 0.75f, FELT_LIGHT, FELT_DARK));
  // The fan: three cards stepping right and down; a maskable icon keeps them inside its middle 60 %.
  const float scale = maskable ? 0.72f : 1.0f;
  const float w = s * 0.34f * scale, step = s * 0.17f * scale;
  const float left = s * 0.5f - (w + 2 * step) / 2, top = s * 0.5f - (w * 4.0f / 3.0f + step * 0.3f) / 2;
  const CardSymbols suits[] = {CardSymbols::Spade, CardSymbols::Heart, CardSymbols::Club};
  for (int k = 0; k < 3; ++k)
    paintCard(icon, left + step * static_cast<float>(k), top + step * 0.15f * static_cast<float>(k), w,
              suits[k]);
  return icon;
}

}  // namespace rummy::art
