/*
 * Paints the parts of a playing card, each call on a new canvas whose size is a slot measured in
 * card units, scaled and rounded to pixels. Every picture is built from back to front, so the
 * order of the calls decides what covers what. Positions inside a picture are mostly fractions of
 * its width, height or head radius, with y growing downward. A court is painted as one half
 * figure, which is then placed twice, upright and turned round, on a striped ground. Apart from
 * constants the painters share no state.
 */
#include "art/CardFacePainter.h"

#include <cmath>

namespace rummy::art {
namespace {

constexpr float S = PIXELS_PER_UNIT;
constexpr Rgba INK{40, 28, 26, 255};
constexpr Rgba GOLD{232, 178, 48, 255};
constexpr Rgba GOLD_DARK{170, 118, 24, 255};
constexpr Rgba SKIN{246, 208, 172, 255};
constexpr Rgba CREAM{252, 248, 236, 255};
constexpr Rgba WHITE{255, 255, 255, 255};

// Rounds to the nearest pixel instead of cutting off, so a slot of 40.6 pixels gives a canvas 41
// wide. Canvases that must line up have to get their sizes through this one function.
int px(float units) {
  return static_cast<int>(std::lround(units * S));
}

// The line width is in canvas pixels and isn't multiplied by S, so a change of scale makes
// outlines look thinner or thicker against the shapes they surround.
void outlined(PixelCanvas& c, const Shape& s, Rgba fill, float line = 2.0f, Rgba ink = INK) {
  c.fillAndStroke(s, fill, line, ink);
}

// Corners alternate between the outer and inner radius, starting straight up because the first
// angle is minus a quarter turn. Five points give ten corners 36 degrees apart; four give eight
// corners 45 degrees apart.
Shape star(float cx, float cy, float outer, float inner, int points = 5) {
  std::vector<Point> v;
  for (int i = 0; i < points * 2; ++i) {
    float angle = -3.14159265f / 2 + i * 3.14159265f / points;
    float r = i % 2 == 0 ? outer : inner;
    v.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return polygon(std::move(v));
}

struct CourtColors {
  Rgba robe, second, trim, hair;
};

// The face shared by all courts, centred at (cx, cy) with head radius r.
void paintFace(PixelCanvas& c, float cx, float cy, float r, bool lashes) {
  // The skin comes first because the features lie on top of it. They all scale with r, and callers
  // that add a beard, a grin or headgear place it by the same radius, so moving a feature here can
  // uncover or hide what they add.
  outlined(c, ellipse(cx, cy, r * 0.86f, r), SKIN);
  Rgba eye{52, 40, 36, 255};
  for (float side : {-1.0f, 1.0f}) {
    float ex = cx + side * r * 0.36f, ey = cy - r * 0.08f;
    c.fill(ellipse(ex, ey, r * 0.17f, r * 0.11f), WHITE);
    c.fill(circle(ex + side * 0.5f, ey, r * 0.085f), eye);
    // The flag changes nothing but the colour of this stroke above each eye: the eye colour itself
    // when set, a shade of it otherwise.
    c.fill(capsule({ex - r * 0.2f, ey - r * 0.27f - side * 0.0f}, {ex + r * 0.2f, ey - r * 0.3f}, r * 0.04f),
           lashes ? eye : shade(eye, 1.4f));
    c.fill(circle(cx + side * r * 0.45f, cy + r * 0.3f, r * 0.16f), Rgba{236, 120, 110, 70});
  }
  c.fill(capsule({cx + r * 0.02f, cy - r * 0.02f}, {cx - r * 0.08f, cy + r * 0.3f}, r * 0.05f),
         shade(SKIN, 0.8f));
  c.fill(ellipse(cx, cy + r * 0.55f, r * 0.26f, r * 0.1f), Rgba{196, 56, 60, 255});
}

// Upper half of a court picture, w x h pixels; the lower half is the same picture turned round.
PixelCanvas paintCourtHalf(Court court, const CourtColors& col, int w, int h) {
  // No background is filled here; paintCourt lays the striped ground before it draws this half.
  PixelCanvas c(w, h);
  float cx = w / 2.0f;
  // Hair, neck, beard and headgear are all multiples of headR. The jack's feather rises about 2.45
  // headR above headY, which is 0.03 h from the top edge, so a noticeably larger head would have
  // its feather cut off.
  float headY = h * 0.5f, headR = h * 0.19f;

  // What the figure holds, behind the body.
  if (court == Court::King) {
    // The sword runs to the bottom edge of the half, so in the finished card it meets the turned
    // copy at the middle.
    outlined(c, roundedRect(w * 0.14f, h * 0.02f, w * 0.2f, h * 1.0f, 3), Rgba{200, 204, 214, 255});
    outlined(c, roundedRect(w * 0.08f, h * 0.2f, w * 0.26f, h * 0.26f, 3), GOLD);
    outlined(c, circle(w * 0.17f, h * 0.06f, w * 0.035f), GOLD);
  } else if (court == Court::Jack) {
    outlined(c, roundedRect(w * 0.8f, h * 0.1f, w * 0.84f, h * 1.0f, 2), Rgba{150, 98, 52, 255});
    outlined(
        c,
        polygon(
            {{w * 0.82f, h * 0.0f}, {w * 0.88f, h * 0.14f}, {w * 0.82f, h * 0.2f}, {w * 0.76f, h * 0.14f}}),
        Rgba{200, 204, 214, 255});
  }

  // Hair behind the head.
  if (court == Court::Queen) {
    outlined(
        c,
        unite(ellipse(cx, headY + headR * 0.4f, headR * 1.45f, headR * 1.75f),
              roundedRect(cx - headR * 1.45f, headY, cx + headR * 1.45f, headY + headR * 2.3f, headR * 0.6f)),
        col.hair);
  } else if (court == Court::King) {
    outlined(c, ellipse(cx, headY + headR * 0.1f, headR * 1.25f, headR * 1.2f), col.hair);
  } else {
    outlined(c, ellipse(cx, headY - headR * 0.05f, headR * 1.2f, headR * 1.15f), col.hair);
    for (float side : {-1.0f, 1.0f})
      outlined(c, circle(cx + side * headR * 1.05f, headY + headR * 0.75f, headR * 0.4f), col.hair);
  }

  // Robe and shoulders, cut by the middle of the card.
  Shape robe = ellipse(cx, h * 1.14f, w * 0.47f, h * 0.4f);
  // The ellipse's centre lies below the canvas, at 1.14 h, and its top is at 0.74 h, so only the
  // shoulders show and the canvas edge cuts the rest.
  c.fill(robe, linearGradient(0, h * 0.7f, col.robe, 0, h * 1.0f, shade(col.robe, 0.8f)));
  c.stroke(robe, 2, INK);
  // A front panel in the second colour edged with gold, patterned with small gold dots.
  Shape panel = intersect(roundedRect(cx - w * 0.12f, h * 0.74f, cx + w * 0.12f, h * 1.2f, 4), robe);
  // The panel was intersected with the robe, so its top follows the shoulder curve and its gold
  // edge never leaves the cloth.
  c.fillAndStroke(panel, col.second, 3, GOLD);
  for (int row = 0; row < 3; ++row)
    for (int i = -1; i <= 1; ++i)
      c.fill(circle(cx + i * w * 0.06f, h * (0.82f + row * 0.07f), w * 0.014f), GOLD);
  // Shoulder trims.
  for (float side : {-1.0f, 1.0f}) {
    // Clipping to the robe keeps the slanted stripe from sticking out above the shoulder, where
    // the capsule starts.
    Shape stripe = intersect(
        capsule({cx + side * w * 0.2f, h * 0.74f}, {cx + side * w * 0.32f, h * 1.05f}, w * 0.025f), robe);
    c.fill(stripe, GOLD);
  }
  // Neck and collar.
  outlined(
      c, roundedRect(cx - headR * 0.45f, headY + headR * 0.6f, cx + headR * 0.45f, headY + headR * 1.65f, 3),
      SKIN);
  // The collar has to follow the neck: in the middle it reaches down to 0.815 h, just past the
  // neck's lower end at about 0.8135 h, and so hides where the neck stops on the robe.
  Shape collar = ellipse(cx, h * 0.76f, w * 0.2f, h * 0.055f);
  if (court == Court::Queen) collar = ellipse(cx, h * 0.76f, w * 0.2f, h * 0.06f);
  outlined(c, collar, court == Court::Jack ? WHITE : GOLD);
  // Seven pleats, slightly further apart at the bottom than at the top, so the ruff seems to
  // spread.
  if (court == Court::Jack)
    for (int i = -3; i <= 3; ++i)
      c.fill(capsule({cx + i * w * 0.05f, h * 0.72f}, {cx + i * w * 0.055f, h * 0.8f}, 0.8f), INK);

  // The face goes over the hair, the neck and the collar, but before the beard and headgear, which
  // overlap it.
  paintFace(c, cx, headY, headR, court == Court::Queen);

  if (court == Court::King) {
    // Moustache and beard.
    Shape beard = subtract(ellipse(cx, headY + headR * 0.78f, headR * 0.78f, headR * 0.62f),
                           ellipse(cx, headY + headR * 0.35f, headR * 0.5f, headR * 0.32f));
    // The beard is an ellipse with a smaller one cut out of its upper part. The hole spans 0.03 to
    // 0.67 headR below headY, and the mouth lies at 0.45 to 0.65, so it stays visible.
    outlined(c, beard, col.hair);
    for (float side : {-1.0f, 1.0f})
      outlined(c, ellipse(cx + side * headR * 0.28f, headY + headR * 0.42f, headR * 0.32f, headR * 0.12f),
               col.hair, 1.5f);
    // Crown: a gold band with five points and jewels.
    float top = headY - headR * 1.95f, band = headY - headR * 0.78f;
    // Corners run from left to right: base, peak, valley, middle peak, valley, peak, base. The
    // white balls drawn below repeat the positions of the three peaks, so both must change
    // together.
    std::vector<Point> crown{{cx - headR * 1.0f, band},
                             {cx - headR * 1.1f, top + headR * 0.2f},
                             {cx - headR * 0.55f, top + headR * 0.65f},
                             {cx, top},
                             {cx + headR * 0.55f, top + headR * 0.65f},
                             {cx + headR * 1.1f, top + headR * 0.2f},
                             {cx + headR * 1.0f, band}};
    outlined(c, polygon(crown), GOLD);
    // The darker band is drawn over the lower edge of the crown, and the jewels come after it
    // because they sit on it.
    outlined(
        c, roundedRect(cx - headR * 1.05f, band - headR * 0.28f, cx + headR * 1.05f, band + headR * 0.08f, 2),
        GOLD_DARK);
    outlined(c, circle(cx, band - headR * 0.1f, headR * 0.13f), Rgba{200, 30, 40, 255}, 1.2f);
    for (float side : {-1.0f, 1.0f})
      outlined(c, circle(cx + side * headR * 0.55f, band - headR * 0.1f, headR * 0.1f),
               Rgba{40, 90, 200, 255}, 1.2f);
    for (float x : {-1.1f, 0.0f, 1.1f})
      outlined(c, circle(cx + x * headR, (x == 0 ? top : top + headR * 0.2f), headR * 0.1f), WHITE, 1.2f);
  } else if (court == Court::Queen) {
    // Tiara with pearls and a flower held at the side.
    float band = headY - headR * 0.8f;
    std::vector<Point> tiara{{cx - headR * 0.9f, band},
                             {cx - headR * 0.6f, band - headR * 0.55f},
                             {cx - headR * 0.3f, band - headR * 0.2f},
                             {cx, band - headR * 0.8f},
                             {cx + headR * 0.3f, band - headR * 0.2f},
                             {cx + headR * 0.6f, band - headR * 0.55f},
                             {cx + headR * 0.9f, band}};
    outlined(c, polygon(tiara), GOLD);
    // The factors 0.8 and 0.55 are the heights of the tiara's middle and outer peaks above the
    // band, so each pearl lands on a tip.
    for (float x : {-0.6f, 0.0f, 0.6f})
      outlined(c, circle(cx + x * headR, band - (x == 0 ? 0.8f : 0.55f) * headR, headR * 0.1f), WHITE, 1.2f);
    float fx = w * 0.8f, fy = h * 0.55f;
    c.fill(capsule({fx, fy}, {fx - w * 0.06f, h * 0.95f}, 1.6f), Rgba{46, 120, 50, 255});
    outlined(c, ellipse(fx - w * 0.05f, h * 0.78f, w * 0.04f, h * 0.025f), Rgba{60, 150, 60, 255}, 1.2f);
    // Six petals stand 60 degrees apart. Neighbouring centres are 0.04 w apart while each petal is
    // 0.07 w across, so they overlap into a closed ring; the gold centre is drawn last to cover
    // the middle.
    for (int i = 0; i < 6; ++i) {
      float a = i * 3.14159265f / 3;
      outlined(c, circle(fx + std::cos(a) * w * 0.04f, fy + std::sin(a) * w * 0.04f, w * 0.035f),
               Rgba{226, 60, 90, 255}, 1.2f);
    }
    outlined(c, circle(fx, fy, w * 0.03f), GOLD, 1.2f);
  } else {
    // A cap with a feather.
    float capY = headY - headR * 0.85f;
    outlined(c, ellipse(cx, capY, headR * 1.3f, headR * 0.45f), col.second);
    outlined(c, roundedRect(cx - headR * 1.15f, capY, cx + headR * 1.15f, capY + headR * 0.3f, 3), GOLD);
    // The outline goes out along the upper edge and back along the lower one, so the polygon
    // doesn't cross itself. Both edges follow the same curved midline, offset by a sine that is
    // zero at the ends and widest halfway, where the feather is 0.5 headR thick.
    std::vector<Point> feather;
    for (int i = 0; i <= 10; ++i) {
      float t = i / 10.0f;
      feather.push_back({cx + headR * (0.6f + 1.6f * t), capY - headR * (0.2f + 1.2f * std::sin(t * 2.2f)) -
                                                             headR * 0.25f * std::sin(t * 3.14159f)});
    }
    for (int i = 10; i >= 0; --i) {
      float t = i / 10.0f;
      feather.push_back({cx + headR * (0.6f + 1.6f * t), capY - headR * (0.2f + 1.2f * std::sin(t * 2.2f)) +
                                                             headR * 0.25f * std::sin(t * 3.14159f)});
    }
    outlined(c, polygon(feather), Rgba{220, 50, 50, 255}, 1.5f);
  }
  return c;
}

}  // namespace

// Gives callers the rounding the painters use, so a size worked out from units equals that of the
// painted canvas.
int CardFacePainter::pixels(float units) {
  return px(units);
}

PixelCanvas CardFacePainter::paintBlank() {
  int w = px(CARD_WIDTH), h = px(CARD_HEIGHT);
  PixelCanvas c(w, h);
  Shape card = roundedRect(1, 1, w - 1.0f, h - 1.0f, 12 * S);
  // The translucent shadow is slightly larger than the card and painted first; the opaque card
  // then covers all but a thin rim. The card is inset by one pixel to leave room for that rim.
  c.fill(inflate(card, 1.5f), Rgba{0, 0, 0, 60});
  c.fill(card, linearGradient(0, 0, WHITE, 0, static_cast<float>(h), Rgba{244, 242, 236, 255}));
  c.stroke(inflate(card, -1.0f), 2.0f, Rgba{170, 170, 176, 255});
  return c;
}

PixelCanvas CardFacePainter::paintSuit(CardSymbols suit, float units) {
  int size = px(units);
  PixelCanvas c(size, size);
  c.fill(suitShape(suit, size / 2.0f, size / 2.0f, size * 0.92f), suitColor(suit));
  return c;
}

// Expects 1 to 10. The ace returns early with one large suit, and the other values fill a list of
// positions that one loop at the end paints.
PixelCanvas CardFacePainter::paintPips(CardSymbols suit, int faceValue) {
  int w = px(CENTRE_SLOT.w), h = px(CENTRE_SLOT.h);
  PixelCanvas c(w, h);
  Rgba color = suitColor(suit);
  if (faceValue == 1) {
    float size = w * 0.72f;
    c.fill(suitShape(suit, w / 2.0f, h / 2.0f, size), color);
    c.stroke(suitShape(suit, w / 2.0f, h / 2.0f, size * 0.82f), 2.0f, withAlpha(WHITE, 120));
    return c;
  }
  // Columns and rows of the classic pip layouts, as fractions of the pip area.
  struct Pip {
    float x, y;
  };
  std::vector<Pip> pips;
  // Adds a left and a right pip for each row, so three rows give six pips and four rows give
  // eight; the cases then add those of the middle column. A seven is 6 + 1, a nine 8 + 1.
  auto sides = [&](std::initializer_list<float> rows) {
    for (float y : rows) {
      pips.push_back({0, y});
      pips.push_back({1, y});
    }
  };
  switch (faceValue) {
    case 2:
      pips = {{0.5f, 0}, {0.5f, 1}};
      break;
    case 3:
      pips = {{0.5f, 0}, {0.5f, 0.5f}, {0.5f, 1}};
      break;
    case 4:
      sides({0, 1});
      break;
    case 5:
      sides({0, 1});
      pips.push_back({0.5f, 0.5f});
      break;
    case 6:
      sides({0, 0.5f, 1});
      break;
    case 7:
      sides({0, 0.5f, 1});
      pips.push_back({0.5f, 0.25f});
      break;
    case 8:
      sides({0, 0.5f, 1});
      pips.push_back({0.5f, 0.25f});
      pips.push_back({0.5f, 0.75f});
      break;
    case 9:
      sides({0, 1.0f / 3, 2.0f / 3, 1});
      pips.push_back({0.5f, 0.5f});
      break;
    // Ten lands here, and so would any value outside the range, which would get the ten's layout.
    default:
      sides({0, 1.0f / 3, 2.0f / 3, 1});
      pips.push_back({0.5f, 1.0f / 6});
      pips.push_back({0.5f, 5.0f / 6});
      break;
  }
  // Nine and ten have four rows in the side columns, so their pips are smaller to keep the rows
  // apart.
  float pipSize = (faceValue >= 9 ? 0.27f : 0.31f) * w;
  // Top and bottom are inset by a little more than half a pip so the outer rows fit. On a 100 by
  // 160 slot a ten has pips of 27 and rows from 16.7 to 143.3, about 42.2 apart; its upper middle
  // pip, at 1/6, falls at 37.8, midway between the first two rows.
  float left = w * 0.2f, right = w * 0.8f, top = pipSize * 0.62f, bottom = h - pipSize * 0.62f;
  for (const Pip& p : pips) {
    float x = left + (right - left) * p.x, y = top + (bottom - top) * p.y;
    // The last argument is true only for pips below the middle; those at exactly 0.5 are treated
    // like the upper ones.
    c.fill(suitShape(suit, x, y, pipSize, p.y > 0.5f), color);
  }
  return c;
}

PixelCanvas CardFacePainter::paintCourt(Court court, bool redArt) {
  int w = px(CENTRE_SLOT.w), h = px(CENTRE_SLOT.h);
  CourtColors colors = redArt ? CourtColors{{200, 36, 44, 255}, {38, 70, 160, 255}, GOLD, {}}
                              : CourtColors{{40, 52, 86, 255}, {196, 44, 48, 255}, GOLD, {}};
  // Hair was left empty above because it depends on the figure as well as the colour: the king's
  // is the same in both arts, while queen and jack have one for each.
  colors.hair = court == Court::King    ? Rgba{236, 236, 240, 255}
                : court == Court::Queen ? (redArt ? Rgba{232, 186, 84, 255} : Rgba{92, 56, 36, 255})
                                        : (redArt ? Rgba{120, 72, 40, 255} : Rgba{214, 160, 70, 255});
  PixelCanvas c(w, h);
  Shape frame = roundedRect(2, 2, w - 2.0f, h - 2.0f, 8);
  Rgba stripe = mix(CREAM, redArt ? SUIT_RED : Rgba{60, 80, 140, 255}, 0.12f);
  // Diagonal stripes repeat every 16 pixels of x + y, 8 cream and 8 tinted: a sum of 20 leaves 4
  // and is cream, 27 leaves 11 and is tinted.
  c.fill(frame, [=](float x, float y) { return std::fmod(x + y, 16.0f) < 8.0f ? CREAM : stripe; });
  // The half is sized to leave a 4 pixel margin and to meet its copy at the middle. With h = 200
  // it is 96 high: upright it covers rows 4 to 99, turned round 100 to 195. Changing a margin here
  // means changing the draw positions too.
  PixelCanvas half = paintCourtHalf(court, colors, w - 8, h / 2 - 4);
  c.draw(half, 4, 4);
  c.draw(half.rotated180(), 4, h / 2);
  // The frame line and the diagonal divider of a double-headed card.
  c.fill(capsule({6, h / 2.0f + 10}, {w - 6.0f, h / 2.0f - 10}, 1.5f), colors.robe);
  // The frame line comes last so that it lies over the edges of the ground and the figures.
  c.stroke(frame, 3.0f, redArt ? SUIT_RED : SUIT_BLACK);
  return c;
}

PixelCanvas CardFacePainter::paintJoker() {
  int w = px(CENTRE_SLOT.w), h = px(CENTRE_SLOT.h);
  PixelCanvas c(w, h);
  float cx = w / 2.0f;
  // A burst of colour behind the jester.
  Shape frame = roundedRect(2, 2, w - 2.0f, h - 2.0f, 8);
  c.fill(frame, radialGradient(cx, h * 0.42f, w * 0.9f, Rgba{255, 246, 200, 255}, Rgba{250, 214, 120, 255}));
  Rgba rays[] = {{255, 226, 140, 255}, {255, 236, 170, 255}};
  // Sixteen rays start every 22.5 degrees and are half that wide, so equal gaps show the gradient
  // between them. They spread from the same point as the gradient, which is also the head's
  // centre, and are cut 3 pixels inside the frame.
  for (int i = 0; i < 16; ++i) {
    float a0 = i * 3.14159265f / 8, a1 = a0 + 3.14159265f / 16;
    float r = h;
    c.fill(intersect(polygon({{cx, h * 0.42f},
                              {cx + r * std::cos(a0), h * 0.42f + r * std::sin(a0)},
                              {cx + r * std::cos(a1), h * 0.42f + r * std::sin(a1)}}),
                     inflate(frame, -3)),
           rays[i % 2]);
  }
  float headY = h * 0.42f, headR = w * 0.17f;
  Rgba red{214, 40, 52, 255}, green{40, 150, 80, 255}, purple{110, 60, 170, 255};
  // Body in harlequin halves with a ruff.
  Shape body = ellipse(cx, h * 0.95f, w * 0.42f, h * 0.3f);
  // The two halves are filled without outlines and the whole body is stroked once afterwards, so
  // no ink line runs down the seam.
  c.fill(intersect(body, roundedRect(0, 0, cx, static_cast<float>(h), 0)), red);
  c.fill(intersect(body, roundedRect(cx, 0, static_cast<float>(w), static_cast<float>(h), 0)), green);
  c.stroke(body, 2, INK);
  for (int i = 0; i < 3; ++i) outlined(c, circle(cx, h * (0.75f + i * 0.08f), w * 0.03f), GOLD, 1.5f);
  // Nine circles run from left to right along a shallow arc, from 9 to 171 degrees. The sine
  // pushes the middle one, at 90 degrees, lowest, so the ruff hangs like a necklace.
  for (int i = 0; i < 9; ++i) {
    float a = 3.14159265f * (0.05f + i * 0.9f / 8);
    outlined(c,
             circle(cx - std::cos(a) * w * 0.22f, headY + headR * 1.35f + std::sin(a) * h * 0.03f, w * 0.06f),
             WHITE, 1.5f);
  }
  // The hat: three floppy points with bells.
  struct Point3 {
    float x, y;
    Rgba color;
  };
  Point3 tips[] = {{cx - w * 0.4f, headY + headR * 0.2f, red},
                   {cx, headY - headR * 2.4f, purple},
                   {cx + w * 0.4f, headY + headR * 0.2f, green}};
  for (int i = 0; i < 3; ++i) {
    // Each base is 1.25 headR wide but starts only 0.62 headR after the previous one, so
    // neighbouring points overlap and the later one lies on top.
    float b0 = cx + headR * (i - 1.5f) * 0.62f, b1 = b0 + headR * 1.25f;
    outlined(c,
             polygon({{b0, headY - headR * 0.6f},
                      {tips[i].x, tips[i].y},
                      {b1, headY - headR * 0.6f},
                      {(b0 + b1) / 2, headY - headR * 1.3f}}),
             tips[i].color);
  }
  // Bells get a loop of their own after all three points, so no point can cover another's bell.
  for (const Point3& t : tips) outlined(c, circle(t.x, t.y, w * 0.045f), GOLD, 1.5f);
  outlined(c,
           roundedRect(cx - headR * 1.0f, headY - headR * 0.8f, cx + headR * 1.0f, headY - headR * 0.45f, 4),
           GOLD);
  paintFace(c, cx, headY, headR, false);
  // A wide grin.
  c.fill(intersect(ellipse(cx, headY + headR * 0.45f, headR * 0.45f, headR * 0.3f),
                   roundedRect(cx - headR, headY + headR * 0.45f, cx + headR, headY + headR, 0)),
         Rgba{190, 40, 50, 255});
  // Translucent four-pointed stars lie over the eyes painted by paintFace, which therefore has to
  // run first.
  for (float side : {-1.0f, 1.0f})
    c.fill(star(cx + side * headR * 0.38f, headY - headR * 0.02f, headR * 0.12f, headR * 0.05f, 4),
           Rgba{60, 60, 160, 200});
  // Stars in the corners.
  for (auto [sx, sy] :
       {std::pair{0.14f, 0.08f}, std::pair{0.86f, 0.08f}, std::pair{0.12f, 0.62f}, std::pair{0.88f, 0.62f}})
    outlined(c, star(w * sx, h * sy, w * 0.07f, w * 0.03f), Rgba{240, 180, 30, 255}, 1.5f);
  c.stroke(frame, 3.0f, purple);
  return c;
}

PixelCanvas CardFacePainter::paintJokerTop() {
  int size = px(TOP_SUIT_SLOT.w);
  PixelCanvas c(size, size);
  // An upright five-pointed star reaches its full radius upward but only about 0.81 of it
  // downward, so its centre is moved down 2 pixels to look centred.
  outlined(c, star(size / 2.0f, size / 2.0f + 2, size * 0.48f, size * 0.2f), Rgba{240, 180, 30, 255}, 2.0f);
  return c;
}

PixelCanvas CardFacePainter::paintJokerCorner() {
  int size = px(JOKER_TOP_SLOT.w);
  PixelCanvas c(size, size);
  float cx = size / 2.0f;
  Rgba red{214, 40, 52, 255}, green{40, 150, 80, 255}, purple{110, 60, 170, 255};
  float base = size * 0.78f;
  outlined(c, polygon({{cx - size * 0.3f, base}, {size * 0.06f, size * 0.3f}, {cx, base - size * 0.12f}}),
           red);
  outlined(c, polygon({{cx + size * 0.3f, base}, {size * 0.94f, size * 0.3f}, {cx, base - size * 0.12f}}),
           green);
  // The middle point is drawn after the two side ones, so it covers their inner corners.
  outlined(c, polygon({{cx - size * 0.22f, base}, {cx, size * 0.06f}, {cx + size * 0.22f, base}}), purple);
  for (auto [x, y] : {std::pair{size * 0.06f, size * 0.3f}, std::pair{cx, size * 0.08f},
                      std::pair{size * 0.94f, size * 0.3f}})
    outlined(c, circle(x, y, size * 0.07f), GOLD, 1.5f);
  // The band is wider than the bases of the points and starts 2 pixels above them, so it hides
  // their lower edges and has to be drawn after them.
  outlined(c, roundedRect(cx - size * 0.36f, base - 2, cx + size * 0.36f, base + size * 0.14f, 3), GOLD);
  return c;
}

PixelCanvas CardFacePainter::paintWildIcon() {
  int size = px(JOKER_ICON_SLOT.w);
  PixelCanvas c(size, size);
  float r = size / 2.0f;
  // The radius is 2 pixels short of the canvas edge to leave room for the ring's stroke.
  Shape disc = circle(r, r, r - 2);
  c.fill(disc,
         radialGradient(r * 0.7f, r * 0.6f, r * 1.4f, Rgba{255, 226, 120, 255}, Rgba{214, 140, 20, 255}));
  c.stroke(disc, 2.5f, Rgba{150, 30, 40, 255});
  c.fill(star(r, r + 1, r * 0.68f, r * 0.28f), Rgba{190, 30, 44, 255});
  return c;
}

PixelCanvas CardFacePainter::paintSelectionTint() {
  int w = px(CARD_WIDTH), h = px(CARD_HEIGHT);
  PixelCanvas c(w, h);
  // Same rectangle and corner radius as in paintBlank, so the tint covers the card exactly; change
  // both together. The fill is translucent and lets the face show through.
  Shape card = roundedRect(1, 1, w - 1.0f, h - 1.0f, 12 * S);
  c.fill(card, Rgba{70, 150, 255, 80});
  c.stroke(inflate(card, -3.0f), 6.0f, Rgba{40, 120, 250, 220});
  return c;
}

PixelCanvas CardFacePainter::paintBack(Rgba base) {
  int w = px(CARD_WIDTH), h = px(CARD_HEIGHT);
  PixelCanvas c(w, h);
  Shape card = roundedRect(1, 1, w - 1.0f, h - 1.0f, 12 * S);
  c.fill(inflate(card, 1.5f), Rgba{0, 0, 0, 60});
  c.fill(card, WHITE);
  c.stroke(inflate(card, -1.0f), 2.0f, Rgba{170, 170, 176, 255});
  Shape inner = roundedRect(12, 12, w - 12.0f, h - 12.0f, 8 * S);
  // Lattice, gradient and medallion all derive from the one base colour, so another back needs
  // only another base.
  Rgba light = shade(base, 1.45f), dark = shade(base, 0.75f);
  // A diamond lattice over a soft gradient.
  c.fill(inner, [=](float x, float y) {
    Rgba bg = mix(base, dark, y / h);
    // Position within a 28 pixel period along both diagonals. The added 1000 keeps x - y positive
    // in the lower left, since fmod keeps the sign of its argument; this holds for canvases up to
    // 1000 pixels high.
    float a = std::fmod(x + y, 28.0f), b = std::fmod(x - y + 1000.0f, 28.0f);
    // Distance to the nearest lattice line. At (10, 20) a is 2 and b is 10, so the distance is 2
    // and the pixel is pure background; up to 0.8 it is pure line colour, and between 0.8 and 1.8
    // the two blend, which softens the line's edge.
    float line = std::min(std::min(a, 28.0f - a), std::min(b, 28.0f - b));
    return mix(light, bg, std::clamp(line - 0.8f, 0.0f, 1.0f));
  });
  c.stroke(inflate(inner, -6), 2.5f, withAlpha(WHITE, 200));
  // A medallion in the middle with the four suits around a gold ring.
  float cx = w / 2.0f, cy = h / 2.0f, r = w * 0.27f;
  c.fill(circle(cx, cy, r), radialGradient(cx, cy, r, shade(base, 1.2f), dark));
  c.stroke(circle(cx, cy, r), 5.0f, GOLD);
  c.stroke(circle(cx, cy, r * 0.82f), 1.5f, withAlpha(GOLD, 200));
  CardSymbols suits[] = {CardSymbols::Spade, CardSymbols::Heart, CardSymbols::Club, CardSymbols::Diamond};
  // Starting straight up and turning by 90 degrees puts the spade at the top, the heart right, the
  // club at the bottom and the diamond left.
  for (int i = 0; i < 4; ++i) {
    float a = -3.14159265f / 2 + i * 3.14159265f / 2;
    c.fill(suitShape(suits[i], cx + std::cos(a) * r * 0.48f, cy + std::sin(a) * r * 0.48f, r * 0.42f), WHITE);
  }
  c.fill(star(cx, cy, r * 0.2f, r * 0.09f, 4), GOLD);
  return c;
}

}  // namespace rummy::art
