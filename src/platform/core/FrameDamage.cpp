/*
 * Compares two draw lists command by command and gathers the window area that differs into a few
 * rectangles. `between` takes the bounds of each differing command in both frames, clips them to
 * the window and feeds them to `add`, which keeps the stored rectangles free of overlap. A change
 * of window size, canvas or clear colour, or too large a damaged share, gives a full repaint
 * instead.
 */
#include "platform/core/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rummy::platform {

namespace {

constexpr double DEGREES = 3.14159265358979 / 180;

// Widened before multiplying, so large sides do not overflow an int.
long long area(const PixelRect& r) {
  return static_cast<long long>(r.width) * r.height;
}

bool empty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict: rectangles that only share an edge do not overlap and stay separate.
bool overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A rectangle wholly outside the window comes out with a zero side, which `add` then drops.
PixelRect clipped(const PixelRect& r, int width, int height) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Adds `r`, uniting it with the rectangles it overlaps, and keeps at most MAX_RECTS by uniting the pair
// that grows least.
void add(std::vector<PixelRect>& rects, PixelRect r) {
  if (empty(r)) return;
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = rects.begin(); it != rects.end(); ++it)
      if (overlap(*it, r)) {
        r = unite(*it, r);
        rects.erase(it);
        merged = true;
        // The erase invalidated the iterator, and the grown `r` may now reach rectangles already
        // passed, so the scan starts again.
        break;
      }
  }
  rects.push_back(r);
  while (rects.size() > FrameDamage::MAX_RECTS) {
    std::size_t bestA = 0, bestB = 1;
    long long bestGrowth = std::numeric_limits<long long>::max();
    for (std::size_t a = 0; a < rects.size(); ++a)
      for (std::size_t b = a + 1; b < rects.size(); ++b) {
        // Pixels the union covers beyond the pair: 10x10 squares at x 0 and x 20 unite to 30x10,
        // growth 300 - 200 = 100.
        const long long growth = area(unite(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
        if (growth < bestGrowth) bestGrowth = growth, bestA = a, bestB = b;
      }
    const PixelRect both = unite(rects[bestA], rects[bestB]);
    // `bestB` is the larger index, so erasing it first leaves `bestA` valid.
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestA));
    // The union may overlap a remaining rectangle, so it goes through `add` again; each round
    // leaves fewer rectangles, which ends the recursion.
    add(rects, both);
  }
}

}  // namespace

PixelRect FrameDamage::bounds(const DrawCommand& c) {
  const double turn = c.angle * DEGREES;
  const double cosine = std::abs(std::cos(turn)), sine = std::abs(std::sin(turn));
  const double halfWidth = (c.size.x * cosine + c.size.y * sine) / 2 + 1;
  const double halfHeight = (c.size.x * sine + c.size.y * cosine) / 2 + 1;
  // Rounded outwards: an unturned command 100 wide centred at x 50 has a half width of 51 and
  // spans -1 to 101.
  const int x0 = static_cast<int>(std::floor(c.center.x - halfWidth));
  const int y0 = static_cast<int>(std::floor(c.center.y - halfHeight));
  const int x1 = static_cast<int>(std::ceil(c.center.x + halfWidth));
  const int y1 = static_cast<int>(std::ceil(c.center.y + halfHeight));
  return {x0, y0, x1 - x0, y1 - y0};
}

bool FrameDamage::touches(const std::vector<PixelRect>& rects, const PixelRect& commandBounds) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const PixelRect& r) { return overlap(r, commandBounds); });
}

FrameDamage FrameDamage::between(const DrawList& before, const DrawList& after) {
  FrameDamage damage;
  if (before.width != after.width || before.height != after.height || before.canvas != after.canvas ||
      before.clearColor != after.clearColor) {
    damage.full = true;
    return damage;
  }
  const std::size_t common = std::min(before.commands.size(), after.commands.size());
  for (std::size_t i = 0; i < common; ++i)
    if (!(before.commands[i] == after.commands[i])) {
      // The old place must be repainted as well as the new one, or a moved picture would leave its
      // former image behind.
      add(damage.rects, clipped(bounds(before.commands[i]), after.width, after.height));
      add(damage.rects, clipped(bounds(after.commands[i]), after.width, after.height));
    }
  for (std::size_t i = common; i < before.commands.size(); ++i)
    add(damage.rects, clipped(bounds(before.commands[i]), after.width, after.height));
  for (std::size_t i = common; i < after.commands.size(); ++i)
    add(damage.rects, clipped(bounds(after.commands[i]), after.width, after.height));
  long long damaged = 0;
  // The rectangles are disjoint, so no pixel is counted twice.
  for (const PixelRect& r : damage.rects) damaged += area(r);
  if (static_cast<double>(damaged) > FULL_SHARE * after.width * after.height) {
    damage.full = true;
    damage.rects.clear();
  }
  return damage;
}

}  // namespace rummy::platform
