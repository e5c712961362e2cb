/*
 * Draws a stock portrait from simple shapes in two stages. The name selects a set of colours and
 * features, then the parts are painted on a square canvas from back to front, later ones covering
 * earlier ones, and finally a disc is copied from it to a second canvas. Measures are mostly
 * fractions of the side or of the head's radii, so changing the head moves the features that hang
 * on it.
 */
#include "art/AvatarPainter.h"

#include <cmath>

namespace rummy::art {
namespace {

constexpr Rgba INK{46, 32, 30, 255};

enum class HairStyle { Long, Bob, Bun, Short, Curly, Bald };

// Filled by position in lookFor, so the order of the fields matters: two of the four colours could
// swap without a compile error.
struct Look {
  Rgba background, skin, hair, shirt;
  HairStyle hair_style;
  bool beard = false;
  bool glasses = false;
  bool earrings = false;
};

Look lookFor(std::string_view name) {
  if (name == "F06")
    return {{120, 190, 230, 255},
            {248, 214, 186, 255},
            {120, 64, 34, 255},
            {220, 70, 110, 255},
            HairStyle::Long,
            false,
            false,
            true};
  if (name == "F07")
    return {{250, 200, 110, 255},
            {196, 140, 100, 255},
            {34, 26, 24, 255},
            {60, 150, 120, 255},
            HairStyle::Bun,
            false,
            true,
            false};
  if (name == "F08")
    return {{186, 160, 230, 255},
            {252, 222, 200, 255},
            {236, 190, 90, 255},
            {60, 100, 200, 255},
            HairStyle::Bob,
            false,
            false,
            true};
  if (name == "M03")
    return {{150, 210, 150, 255},
            {240, 200, 166, 255},
            {70, 46, 30, 255},
            {50, 80, 150, 255},
            HairStyle::Short,
            false,
            false,
            false};
  if (name == "M04")
    return {{240, 150, 120, 255},
            {150, 100, 70, 255},
            {26, 22, 22, 255},
            {230, 190, 60, 255},
            HairStyle::Curly,
            true,
            false,
            false};
  if (name == "M06")
    return {{130, 170, 200, 255},
            {236, 196, 160, 255},
            {150, 150, 156, 255},
            {150, 40, 50, 255},
            HairStyle::Bald,
            true,
            true,
            false};
  // Greys for a name that is not in the list; the three flags keep their default of false.
  return {{170, 176, 186, 255},
          {210, 214, 222, 255},
          {140, 146, 158, 255},
          {120, 126, 140, 255},
          HairStyle::Short};
}

}  // namespace

PixelCanvas AvatarPainter::paint(std::string_view name) {
  const Look look = lookFor(name);
  constexpr float s = SIZE;
  PixelCanvas portrait(SIZE, SIZE);
  // With a side of 256 the head is centred at about (128, 110) and reaches 43.5 sideways and 52.5
  // up and down; y grows downwards.
  float cx = s / 2, headY = s * 0.43f, headRx = s * 0.17f, headRy = s * 0.205f;

  portrait.fill(
      roundedRect(0, 0, s, s, 0),
      radialGradient(cx, s * 0.35f, s * 0.75f, shade(look.background, 1.15f), shade(look.background, 0.8f)));
  // Soft rings behind the head give depth.
  portrait.stroke(circle(cx, headY, s * 0.36f), s * 0.05f, withAlpha(shade(look.background, 1.25f), 90));

  // Hair that falls behind the shoulders.
  if (look.hair_style == HairStyle::Long)
    portrait.fill(roundedRect(cx - headRx * 1.45f, headY - headRy * 0.6f, cx + headRx * 1.45f, s * 0.84f,
                              headRx * 0.9f),
                  look.hair);
  if (look.hair_style == HairStyle::Bob)
    portrait.fill(roundedRect(cx - headRx * 1.4f, headY - headRy * 0.9f, cx + headRx * 1.4f,
                              headY + headRy * 0.95f, headRx * 0.7f),
                  look.hair);
  // The lower part of the bun disappears under the head and the cap painted later.
  if (look.hair_style == HairStyle::Bun)
    portrait.fill(circle(cx, headY - headRy * 1.25f, headRx * 0.62f), look.hair);

  // Shoulders and a collar.
  Shape body = ellipse(cx, s * 1.02f, s * 0.38f, s * 0.3f);
  // The gradient starts where the shoulders do: 1.02 - 0.3 = 0.72 of the side.
  portrait.fill(body, linearGradient(0, s * 0.72f, shade(look.shirt, 1.1f), 0, s, shade(look.shirt, 0.8f)));
  // The neck starts inside the head, at 0.6 of its half height, so the head covers the join.
  portrait.fill(roundedRect(cx - headRx * 0.42f, headY + headRy * 0.6f, cx + headRx * 0.42f, s * 0.78f, 8),
                shade(look.skin, 0.9f));
  portrait.fill(polygon({{cx - headRx * 0.75f, s * 0.74f},
                         {cx, s * 0.86f},
                         {cx + headRx * 0.75f, s * 0.74f},
                         {cx, s * 0.79f}}),
                shade(look.skin, 0.9f));
  // Both sides come from one set of numbers: side is -1 or 1 and mirrors the offset from cx.
  for (float side : {-1.0f, 1.0f})
    portrait.fill(polygon({{cx + side * headRx * 0.45f, s * 0.72f},
                           {cx + side * headRx * 1.15f, s * 0.76f},
                           {cx + side * headRx * 0.2f, s * 0.9f}}),
                  shade(look.shirt, 1.3f));

  // Ears, head, face.
  for (float side : {-1.0f, 1.0f})
    portrait.fill(ellipse(cx + side * headRx * 0.98f, headY + headRy * 0.08f, headRx * 0.2f, headRy * 0.2f),
                  shade(look.skin, 0.93f));
  // Painted after the ears, so only their outer part shows: they reach from 0.78 to 1.18 of
  // headRx.
  Shape head = ellipse(cx, headY, headRx, headRy);
  portrait.fill(head, radialGradient(cx - headRx * 0.3f, headY - headRy * 0.3f, headRx * 2.2f,
                                     shade(look.skin, 1.06f), shade(look.skin, 0.86f)));
  if (look.earrings)
    for (float side : {-1.0f, 1.0f})
      portrait.fill(circle(cx + side * headRx * 1.0f, headY + headRy * 0.36f, s * 0.014f),
                    Rgba{250, 210, 70, 255});

  // Hair on top of the head.
  Shape cap = intersect(ellipse(cx, headY - headRy * 0.12f, headRx * 1.12f, headRy * 1.06f),
                        roundedRect(0, 0, s, headY - headRy * 0.32f, 0));
  // The cap stops at 0.32 of headRy above the centre, about y 93, and leaves the forehead free;
  // Curly and Bald do without it.
  switch (look.hair_style) {
    case HairStyle::Long:
    case HairStyle::Bob:
      portrait.fill(
          unite(cap, ellipse(cx - headRx * 0.35f, headY - headRy * 0.5f, headRx * 0.8f, headRy * 0.35f)),
          look.hair);
      break;
    case HairStyle::Bun:
      portrait.fill(cap, look.hair);
      break;
    case HairStyle::Short:
      // The added ellipse reaches 1.1 headRx to the right, beyond the cap at that height, and so
      // forms a tuft.
      portrait.fill(
          unite(cap, ellipse(cx + headRx * 0.3f, headY - headRy * 0.72f, headRx * 0.8f, headRy * 0.3f)),
          look.hair);
      break;
    case HairStyle::Curly:
      for (int i = 0; i < 9; ++i) {
        // Nine curls from pi to 2 pi, where the sine is negative and so points up: i = 4 sits at
        // the top, 1.1 headRy above the centre.
        float a = 3.14159265f * (1.0f + i / 8.0f);
        portrait.fill(circle(cx + std::cos(a) * headRx * 0.95f,
                             headY - headRy * 0.2f + std::sin(a) * headRy * 0.9f, headRx * 0.3f),
                      look.hair);
      }
      break;
    case HairStyle::Bald:
      for (float side : {-1.0f, 1.0f})
        portrait.fill(
            ellipse(cx + side * headRx * 0.9f, headY - headRy * 0.05f, headRx * 0.22f, headRy * 0.38f),
            look.hair);
      break;
  }

  // Eyes, brows, nose, mouth.
  for (float side : {-1.0f, 1.0f}) {
    float ex = cx + side * headRx * 0.4f, ey = headY + headRy * 0.02f;
    portrait.fill(ellipse(ex, ey, headRx * 0.17f, headRy * 0.09f), Rgba{255, 255, 255, 255});
    portrait.fill(circle(ex, ey, headRx * 0.085f), Rgba{60, 44, 40, 255});
    // The glint's offset is not multiplied by side, so both eyes are lit from the same direction.
    portrait.fill(circle(ex + headRx * 0.03f, ey - headRx * 0.03f, headRx * 0.025f),
                  Rgba{255, 255, 255, 230});
    portrait.fill(capsule({ex - headRx * 0.18f, ey - headRy * 0.2f},
                          {ex + headRx * 0.18f, ey - headRy * 0.23f - side * headRy * 0.02f}, s * 0.007f),
                  shade(look.hair, 0.8f));
    portrait.fill(circle(cx + side * headRx * 0.52f, headY + headRy * 0.32f, headRx * 0.17f),
                  Rgba{236, 110, 100, 50});
    if (look.glasses) portrait.stroke(circle(ex, ey, headRx * 0.26f), s * 0.012f, INK);
  }
  // The lenses sit at 0.4 headRx with a radius of 0.26, so their inner edges are 0.14 from the
  // middle, just where the bridge ends.
  if (look.glasses)
    portrait.fill(capsule({cx - headRx * 0.14f, headY}, {cx + headRx * 0.14f, headY}, s * 0.006f), INK);
  portrait.fill(
      capsule({cx, headY + headRy * 0.08f}, {cx - headRx * 0.06f, headY + headRy * 0.3f}, s * 0.008f),
      shade(look.skin, 0.78f));
  if (look.beard) {
    // The hole spans 0.40 to 0.64 of headRy and the smile painted next 0.48 to 0.62, so the beard
    // frames the mouth.
    Shape beard = subtract(intersect(ellipse(cx, headY + headRy * 0.22f, headRx * 1.02f, headRy * 0.85f),
                                     roundedRect(0, headY + headRy * 0.2f, s, s, 0)),
                           ellipse(cx, headY + headRy * 0.52f, headRx * 0.32f, headRy * 0.12f));
    portrait.fill(beard, shade(look.hair, 1.05f));
  }
  Shape smile = intersect(ellipse(cx, headY + headRy * 0.46f, headRx * 0.3f, headRy * 0.16f),
                          roundedRect(0, headY + headRy * 0.48f, s, s, 0));
  portrait.fill(smile, Rgba{190, 60, 66, 255});

  // Clip to the circle.
  PixelCanvas round(SIZE, SIZE);
  // A radius of 127 leaves one pixel free at the border.
  Shape disc = circle(cx, s / 2, s / 2 - 1);
  round.fill(disc, [&](float x, float y) {
    // Truncates the position to a pixel; the limit keeps a coordinate of 256 on the last one, 255.
    return portrait.at(std::min(SIZE - 1, static_cast<int>(x)), std::min(SIZE - 1, static_cast<int>(y)));
  });
  return round;
}

}  // namespace rummy::art
