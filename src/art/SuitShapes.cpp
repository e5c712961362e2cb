#include "art/SuitShapes.h"

#include <algorithm>
#include <cmath>

namespace rummy::art {
namespace {

// The classic heart curve: tip at the origin, lobes above, in y-up units (height about 1.1). Above the line
// x + y = 1 it is a circle's exact field, below it the distance to a segment and a point, negative only
// across that segment; the two agree on the line, so the whole changes by at most the distance moved.
float heartUp(float x, float y) {
  // The curve is symmetric, so only the right half is worked out.
  x = std::abs(x);
  // Above the line x + y = 1 the nearest edge is the round lobe, a circle about (0.25, 0.75).
  if (y + x > 1.0f) return std::hypot(x - 0.25f, y - 0.75f) - std::sqrt(2.0f) / 4.0f;
  float a = (x - 0.0f) * (x - 0.0f) + (y - 1.0f) * (y - 1.0f);
  // Nearest point on the straight side x = y, stopped at the tip when it would fall below it.
  float m = 0.5f * std::max(x + y, 0.0f);
  float b = (x - m) * (x - m) + (y - m) * (y - m);
  return std::sqrt(std::min(a, b)) * (x - y > 0 ? 1.0f : -1.0f);
}

// The flared foot of spades and clubs, from y = top down to y = 1, in unit coordinates.
Shape stem(float top) {
  std::vector<Point> right, left;
  for (int i = 0; i <= 8; ++i) {
    float t = i / 8.0f;
    float y = top + (1.0f - top) * t;
    float x = 0.05f + 0.36f * t * t;
    right.push_back({x, y});
    left.push_back({-x, y});
  }
  std::vector<Point> outline(right.begin(), right.end());
  // The left side is added in reverse, so the outline runs down the right and back up the left
  // without crossing itself.
  outline.insert(outline.end(), left.rbegin(), left.rend());
  return polygon(std::move(outline));
}

Shape unitHeart() {
  constexpr float k = 0.552f;
  return {
      [](float x, float y) { return heartUp(x * k, k * (1.0f - y)) / k; }, {-1.1f, -1.0f, 1.1f, 1.0f}, true};
}

Shape unitSpade() {
  constexpr float k = 0.736f;
  Shape body{[](float x, float y) { return heartUp(x * k, k * (y + 1.0f)) / k; },
             {-0.85f, -1.0f, 0.85f, 0.55f},
             true};
  return unite(std::move(body), stem(0.15f));
}

Shape unitClub() {
  Shape leaves =
      unite(unite(circle(0.0f, -0.5f, 0.43f), circle(-0.5f, 0.14f, 0.43f)), circle(0.5f, 0.14f, 0.43f));
  return unite(unite(std::move(leaves), circle(0.0f, 0.02f, 0.26f)), stem(0.1f));
}

Shape unitDiamond() {
  std::vector<Point> outline;
  // Gently curved sides read as a card diamond rather than a plain square on its corner.
  for (int side = 0; side < 4; ++side) {
    // Stops before t = 1 because the next side begins with that corner. The bow is zero at t = 0,
    // so corners stay sharp, and reaches 0.08 halfway.
    for (int i = 0; i < 6; ++i) {
      float t = i / 6.0f;
      float bow = 0.08f * std::sin(t * 3.14159265f);
      float ax[] = {0, 0.78f, 0, -0.78f}, ay[] = {-1, 0, 1, 0};
      float bx = ax[(side + 1) % 4], by = ay[(side + 1) % 4];
      float px = ax[side] + (bx - ax[side]) * t, py = ay[side] + (by - ay[side]) * t;
      // Pull each side point towards the centre.
      float len = std::hypot(px, py);
      if (len > 0) {
        px -= px / len * bow;
        py -= py / len * bow;
      }
      outline.push_back({px, py});
    }
  }
  return polygon(std::move(outline));
}

}  // namespace

bool isRedSuit(CardSymbols suit) {
  return suit == CardSymbols::Diamond || suit == CardSymbols::Heart;
}

Rgba suitColor(CardSymbols suit) {
  return isRedSuit(suit) ? SUIT_RED : SUIT_BLACK;
}

Shape suitShape(CardSymbols suit, float cx, float cy, float size, bool upsideDown) {
  Shape unit;
  switch (suit) {
    case CardSymbols::Heart:
      unit = unitHeart();
      break;
    case CardSymbols::Spade:
      unit = unitSpade();
      break;
    case CardSymbols::Club:
      unit = unitClub();
      break;
    case CardSymbols::Diamond:
      unit = unitDiamond();
      break;
    case CardSymbols::None:
      // The constant distance becomes size / 2 after scaling, which leaves no coverage from a size
      // of 1 pixel up.
      unit = {[](float, float) { return 1.0f; }, {0, 0, 0, 0}};
      break;
  }
  // Unit shapes are two units tall, hence half the size as scale.
  return place(std::move(unit), cx, cy, size / 2, upsideDown);
}

}  // namespace rummy::art
