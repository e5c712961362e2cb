/*
 * Paints the table and interface pictures, each on a fresh transparent canvas that is returned by
 * value. No state is kept between calls, so the same arguments give the same picture. Layers are
 * blended in call order: shadow or base first, then the body, then gloss and outlines, so
 * reordering calls changes what covers what. Outlines usually follow an inflated copy of the body
 * with a negative amount, which keeps them parallel to its edge. Several margins are fixed pixel
 * counts, so they do not scale with the picture.
 */
#include "art/TablePainter.h"

#include <cmath>
#include <cstdint>

#include "art/SuitShapes.h"

namespace rummy::art {
namespace {

constexpr Rgba GOLD{236, 186, 64, 255};
constexpr Rgba GOLD_DARK{150, 100, 22, 255};
constexpr float PI = 3.14159265f;

// Cheap repeatable noise for the fibres of the felt.
float hashNoise(int x, int y) {
  // Unsigned overflow wraps by definition, so the hash is repeatable for any coordinates.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps the low 16 bits, giving 0 to 1 with both ends included.
  return ((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

Shape full(int w, int h) {
  return roundedRect(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

}  // namespace

PixelCanvas TablePainter::paintFelt(int width, int height) {
  PixelCanvas c(width, height);
  float w = width, h = height;
  Rgba centre{38, 140, 74, 255}, edge{10, 70, 36, 255};
  c.fill(full(width, height), [&](float x, float y) {
    float dx = (x - w / 2) / (w * 0.62f), dy = (y - h * 0.45f) / (h * 0.7f);
    Rgba base = mix(centre, edge, std::sqrt(dx * dx + dy * dy));
    // Mixes per-pixel grain with a coarser one shared by blocks of 3 by 3 pixels. The weights add
    // up to 1, so n stays in 0..1 and the brightness factor in 0.93..1.05.
    float n = hashNoise(static_cast<int>(x), static_cast<int>(y)) * 0.6f +
              hashNoise(static_cast<int>(x) / 3, static_cast<int>(y) / 3) * 0.4f;
    return shade(base, 0.93f + n * 0.12f);
  });
  // The printed line of a card table and a faint emblem in the middle.
  c.stroke(roundedRect(w * 0.06f, h * 0.08f, w * 0.94f, h * 0.92f, h * 0.36f), std::max(2.0f, h * 0.004f),
           Rgba{150, 220, 160, 46});
  c.stroke(roundedRect(w * 0.075f, h * 0.105f, w * 0.925f, h * 0.895f, h * 0.33f), std::max(1.0f, h * 0.002f),
           Rgba{150, 220, 160, 30});
  return c;
}

PixelCanvas TablePainter::paintTitleBackdrop(int width, int height) {
  PixelCanvas c(width, height);
  float w = width, h = height;
  c.fill(full(width, height),
         radialGradient(w / 2, h * 0.4f, w * 0.75f, Rgba{40, 130, 80, 255}, Rgba{8, 40, 28, 255}));
  CardSymbols suits[] = {CardSymbols::Spade, CardSymbols::Heart, CardSymbols::Club, CardSymbols::Diamond};
  // Staggered rows of faint suits, each row starting one suit later.
  float step = h * 0.16f;
  // Rows are spaced by 0.87 of a step but counted by whole steps, so the extra step in the limit
  // is needed to reach the bottom: the last row, 7, lies at 7 * 0.16 * 0.87 = 0.97 of the height.
  for (int row = 0; row * step < h + step; ++row) {
    for (int col = 0; col * step < w + step; ++col) {
      float x = col * step + (row % 2) * step / 2, y = row * step * 0.87f;
      c.fill(suitShape(suits[(row + col) % 4], x, y, h * 0.06f), Rgba{255, 255, 255, 12});
    }
  }
  return c;
}

PixelCanvas TablePainter::paintSeatPanel(int width, int height) {
  PixelCanvas c(width, height);
  float w = width, h = height, r = h * 0.3f;
  Shape plate = roundedRect(2, 2, w - 2, h - 2, r);
  // The plate is inset by 2, so growing it by 2 makes the shadow end exactly at the canvas border.
  c.fill(inflate(plate, 2), Rgba{0, 0, 0, 70});
  c.fill(plate, linearGradient(0, 0, Rgba{40, 36, 44, 225}, 0, h, Rgba{14, 12, 18, 235}));
  // A stroke is centred on its edge, so moving in by half its width puts the gold band 0 to 3
  // pixels inside the plate.
  c.stroke(inflate(plate, -1.5f), 3, GOLD);
  c.stroke(inflate(plate, -5), 1, Rgba{255, 230, 160, 60});
  return c;
}

PixelCanvas TablePainter::paintPictureFrame(int diameter) {
  PixelCanvas c(diameter, diameter);
  float r = diameter / 2.0f;
  float band = diameter * 0.07f;
  // The band ends 1 pixel inside the canvas, leaving room for the smooth edge. At diameter 200 it
  // is 14 wide and centred on radius 92, so it covers 85 to 99, and the dark line below follows
  // its inner edge at 85.
  c.fill(ring(r, r, r - band / 2 - 1, band), [=](float x, float y) {
    // Doubling the angle gives two bright and two dark places around the ring. The multiplier must
    // be whole, or a seam would show on the left, where atan2 jumps from pi to -pi.
    float t = (std::sin(std::atan2(y - r, x - r) * 2 + 0.6f) + 1) / 2;
    return mix(GOLD_DARK, Rgba{255, 224, 130, 255}, t);
  });
  c.stroke(circle(r, r, r - band - 1), 1.5f, Rgba{90, 60, 10, 200});
  return c;
}

PixelCanvas TablePainter::paintTimerRing(int diameter) {
  PixelCanvas c(diameter, diameter);
  float r = diameter / 2.0f, band = diameter * 0.07f;
  // Same radius and band as in paintPictureFrame, so the two match at equal diameters; change them
  // together.
  c.fill(ring(r, r, r - band / 2 - 1, band), Rgba{255, 255, 255, 255});
  return c;
}

PixelCanvas TablePainter::paintGlow(int diameter) {
  PixelCanvas c(diameter, diameter);
  float r = diameter / 2.0f;
  c.fill(circle(r, r, r), [=](float x, float y) {
    float d = std::hypot(x - r, y - r) / r;
    // A bell curve around 0.74 of the radius, cut to nothing inside 0.62. Alpha is 230 at the peak
    // and about 2 at the rim, so the circle's border hardly shows.
    float a = d < 0.62f ? 0.0f : std::exp(-std::pow((d - 0.74f) / 0.12f, 2.0f));
    return Rgba{255, 236, 140, static_cast<std::uint8_t>(230 * a)};
  });
  return c;
}

PixelCanvas TablePainter::paintButton(int width, int height, ButtonStyle style) {
  Rgba top, bottom;
  switch (style) {
    case ButtonStyle::Green:
      top = {104, 206, 92, 255};
      bottom = {34, 130, 40, 255};
      break;
    case ButtonStyle::Orange:
      top = {255, 196, 76, 255};
      bottom = {226, 112, 20, 255};
      break;
    case ButtonStyle::Blue:
      top = {96, 170, 250, 255};
      bottom = {30, 84, 190, 255};
      break;
    case ButtonStyle::Red:
      top = {250, 100, 96, 255};
      bottom = {180, 30, 36, 255};
      break;
    case ButtonStyle::Grey:
      top = {176, 180, 190, 255};
      bottom = {96, 100, 112, 255};
      break;
  }
  PixelCanvas c(width, height);
  float w = width, h = height, r = h * 0.42f;
  Shape body = roundedRect(2, 2, w - 2, h - 5, r);
  // The same outline as the body, 4 pixels lower, so only a dark lip shows below it.
  c.fill(roundedRect(2, 6, w - 2, h - 1, r), shade(bottom, 0.6f));
  c.fill(body, linearGradient(0, 2, top, 0, h - 5, bottom));
  // The glossy top half.
  c.fill(intersect(inflate(body, -3), roundedRect(0, 0, w, h * 0.46f, 0)), Rgba{255, 255, 255, 50});
  c.stroke(inflate(body, -1), 2, shade(bottom, 0.7f));
  return c;
}

PixelCanvas TablePainter::paintDialogPanel(int width, int height) {
  PixelCanvas c(width, height);
  float w = width, h = height;
  // Dark like the seat panels, so light labels read on it; the header band is a fixed share of the
  // height, so a panel stretched to another height keeps its proportions.
  Shape plate = roundedRect(4, 4, w - 4, h - 4, 28);
  float header = h * DIALOG_HEADER_SHARE;
  c.fill(inflate(plate, 4), Rgba{0, 0, 0, 110});
  c.fill(plate, linearGradient(0, 0, Rgba{28, 52, 40, 250}, 0, h, Rgba{10, 22, 16, 250}));
  Shape band = intersect(inflate(plate, -6), roundedRect(0, 0, w, header, 0));
  c.fill(band, linearGradient(0, 0, Rgba{44, 150, 82, 255}, 0, header, Rgba{22, 100, 54, 255}));
  // A 4 pixel line across the lower edge of the header band. It is drawn before the gold outline,
  // which then covers its ends.
  c.fill(roundedRect(6, header - 2, w - 6, header + 2, 0), GOLD);
  c.stroke(inflate(plate, -2), 5, GOLD);
  c.stroke(inflate(plate, -9), 1.5f, Rgba{255, 230, 160, 70});
  return c;
}

PixelCanvas TablePainter::paintHintBubble(int width, int height) {
  PixelCanvas c(width, height);
  Shape bubble = roundedRect(2, 2, width - 2.0f, height - 2.0f, height * 0.4f);
  c.fill(bubble, Rgba{16, 20, 26, 215});
  c.stroke(inflate(bubble, -1), 2, Rgba{255, 220, 120, 200});
  return c;
}

PixelCanvas TablePainter::paintCoin(int diameter) {
  PixelCanvas c(diameter, diameter);
  float r = diameter / 2.0f;
  c.fill(circle(r, r, r - 1),
         radialGradient(r * 0.7f, r * 0.6f, r * 1.5f, Rgba{255, 236, 140, 255}, Rgba{200, 130, 20, 255}));
  // Covers radius r - 3 to r - 1, so it finishes flush with the coin's edge.
  c.stroke(circle(r, r, r - 2), 2, GOLD_DARK);
  c.stroke(circle(r, r, r * 0.72f), 1.5f, withAlpha(GOLD_DARK, 180));
  c.fill(suitShape(CardSymbols::Diamond, r, r, r * 0.8f), Rgba{190, 120, 20, 200});
  return c;
}

PixelCanvas TablePainter::paintCardSlot(int width, int height) {
  PixelCanvas c(width, height);
  Shape slot = roundedRect(3, 3, width - 3.0f, height - 3.0f, 20);
  c.fillAndStroke(slot, Rgba{0, 0, 0, 40}, 3, Rgba{200, 240, 200, 110});
  return c;
}

PixelCanvas TablePainter::paintSpinner(int diameter) {
  PixelCanvas c(diameter, diameter);
  float r = diameter / 2.0f;
  for (int i = 0; i < 12; ++i) {
    float a = i * PI / 6;
    Point in{r + std::cos(a) * r * 0.45f, r + std::sin(a) * r * 0.45f};
    Point out{r + std::cos(a) * r * 0.82f, r + std::sin(a) * r * 0.82f};
    // Alpha climbs from 40 to 40 + 11 * 18 = 238, which still fits a byte; more spokes or a larger
    // step could overflow it. With y pointing down, the spokes brighten clockwise from the right.
    c.fill(capsule(in, out, r * 0.09f), Rgba{255, 255, 255, static_cast<std::uint8_t>(40 + i * 18)});
  }
  return c;
}

PixelCanvas TablePainter::paintSpeaker(int size, bool soundOn) {
  PixelCanvas c(size, size);
  float s = size;
  Rgba white{255, 255, 255, 255};
  c.fill(roundedRect(s * 0.14f, s * 0.38f, s * 0.32f, s * 0.62f, s * 0.03f), white);
  c.fill(
      polygon({{s * 0.3f, s * 0.38f}, {s * 0.52f, s * 0.18f}, {s * 0.52f, s * 0.82f}, {s * 0.3f, s * 0.62f}}),
      white);
  if (soundOn) {
    for (float r : {0.16f, 0.28f}) {
      // The triangle opens to the right from just beyond the cone's mouth, so it keeps only the
      // part of each ring that faces away from the speaker.
      Shape arc = intersect(ring(s * 0.52f, s * 0.5f, s * r, s * 0.06f),
                            polygon({{s * 0.56f, s * 0.5f}, {s, s * 0.05f}, {s, s * 0.95f}}));
      c.fill(arc, white);
    }
  } else {
    c.fill(capsule({s * 0.64f, s * 0.36f}, {s * 0.9f, s * 0.64f}, s * 0.04f), Rgba{255, 90, 90, 255});
    c.fill(capsule({s * 0.64f, s * 0.64f}, {s * 0.9f, s * 0.36f}, s * 0.04f), Rgba{255, 90, 90, 255});
  }
  return c;
}

PixelCanvas TablePainter::paintGroupMarker(int width, int height) {
  PixelCanvas c(width, height);
  Shape bar = roundedRect(1, 1, width - 1.0f, height - 1.0f, height * 0.45f);
  c.fill(bar, Rgba{255, 255, 255, 255});
  return c;
}

}  // namespace rummy::art
