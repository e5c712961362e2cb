// What the page and the desktop's software renderer repaint between two frames
// (src/platform/core/FrameDamage): where the commands that differ lie, in the old frame and the new, and
// nothing where the frames agree.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/FrameDamage.h"

namespace rummy::platform {
namespace {

// The position is the centre, not a corner, so box(100, 100, 50, 50) spans 75 to 125 both ways.
// The angle is in degrees: the test of turned bounds passes 90 for a quarter turn.
DrawCommand box(float x, float y, float w, float h, float angle = 0) {
  DrawCommand c;
  c.center = {x, y};
  c.size = {w, h};
  c.angle = angle;
  c.color = colors::WHITE;
  return c;
}

// Each list starts with the same window size and a canvas that fills it, so two frames differ only
// where a test changes them.
DrawList frame(std::vector<DrawCommand> commands) {
  DrawList list;
  list.width = 1000;
  list.height = 500;
  list.canvas = {0, 0, 1000, 500};
  list.commands = std::move(commands);
  return list;
}

// One rectangle has to hold all of inner: two that hold half each do not count, and an empty list
// covers nothing.
bool covers(const std::vector<PixelRect>& rects, const PixelRect& inner) {
  for (const PixelRect& r : rects)
    if (r.x <= inner.x && r.y <= inner.y && r.x + r.width >= inner.x + inner.width &&
        r.y + r.height >= inner.y + inner.height)
      return true;
  return false;
}

TEST(FrameDamage, TheSameFrameNeedsNothingAndAMovedCommandItsOldAndNewPlace) {
  const DrawList before = frame({box(100, 100, 50, 50), box(500, 300, 80, 40), box(900, 450, 20, 20)});
  EXPECT_FALSE(FrameDamage::between(before, before).full);
  EXPECT_TRUE(FrameDamage::between(before, before).rects.empty());

  DrawList after = before;
  // The box goes from x 460..540 to 480..560, so its old and new places overlap. The checks ask
  // for coverage and leave open whether one rectangle or two provide it.
  after.commands[1].center = {520, 300};
  const FrameDamage moved = FrameDamage::between(before, after);
  ASSERT_FALSE(moved.full);
  EXPECT_TRUE(covers(moved.rects, FrameDamage::bounds(before.commands[1])));
  EXPECT_TRUE(covers(moved.rects, FrameDamage::bounds(after.commands[1])));
  // Repainting everything would pass the coverage checks too, so the boxes that stayed must lie
  // clear of the damage.
  for (const std::size_t untouched : {0u, 2u})
    EXPECT_FALSE(FrameDamage::touches(moved.rects, FrameDamage::bounds(before.commands[untouched])));
}

TEST(FrameDamage, AChangeOfLookOrOrderDamagesWhereItIs) {
  const DrawList before = frame({box(100, 100, 50, 50), box(120, 110, 50, 50), box(800, 400, 30, 30)});
  DrawList faded = before;
  faded.commands[2].color.a = 0.5f;
  EXPECT_TRUE(covers(FrameDamage::between(before, faded).rects, FrameDamage::bounds(before.commands[2])));

  // Two cards trading places in the drawing order: unchanged as commands, changed on screen.
  DrawList swapped = before;
  // Boxes 0 and 1 overlap in x 95..125 and y 85..125, which is where their order shows.
  std::swap(swapped.commands[0], swapped.commands[1]);
  const FrameDamage order = FrameDamage::between(before, swapped);
  EXPECT_TRUE(covers(order.rects, FrameDamage::bounds(before.commands[0])));
  EXPECT_TRUE(covers(order.rects, FrameDamage::bounds(before.commands[1])));
  EXPECT_FALSE(FrameDamage::touches(order.rects, FrameDamage::bounds(before.commands[2])));

  // A command gone, and one more: where they were or are.
  const DrawList fewer = frame({before.commands[0], before.commands[1]});
  // Both directions take the bounds from before, the list that holds the third box.
  EXPECT_TRUE(covers(FrameDamage::between(before, fewer).rects, FrameDamage::bounds(before.commands[2])));
  EXPECT_TRUE(covers(FrameDamage::between(fewer, before).rects, FrameDamage::bounds(before.commands[2])));
}

TEST(FrameDamage, ATurnedCommandsBoundsHoldItsCorners) {
  // Unturned bounds are two pixels larger than the command in each dimension: 100 x 40 gives 102 x
  // 42.
  const PixelRect upright = FrameDamage::bounds(box(200, 200, 100, 40));
  EXPECT_EQ(upright.width, 102);
  EXPECT_EQ(upright.height, 42);
  const PixelRect quarter = FrameDamage::bounds(box(200, 200, 100, 40, 90));
  EXPECT_NEAR(quarter.width, 42, 2);  // rounded outwards
  EXPECT_NEAR(quarter.height, 102, 2);
  // 141.4 plus the two extra pixels is 143.4, so 144 once rounded up; the tolerance admits 142 to
  // 146.
  const PixelRect eighth = FrameDamage::bounds(box(200, 200, 100, 100, 45));
  EXPECT_NEAR(eighth.width, 144, 2);  // the diagonal, 100 x sqrt 2
}

TEST(FrameDamage, AnotherSizeOrMostOfTheWindowRepaintsItWholeAndFarChangesStayApart) {
  const DrawList before = frame({box(100, 100, 50, 50), box(900, 400, 50, 50), box(500, 250, 900, 400)});
  DrawList resized = before;
  // The commands stay equal, so only the differing window size can ask for the whole repaint.
  resized.width = 800;
  EXPECT_TRUE(FrameDamage::between(before, resized).full);
  DrawList cleared = before;
  cleared.clearColor = colors::WHITE;
  EXPECT_TRUE(FrameDamage::between(before, cleared).full);
  DrawList big = before;
  // The third box covers 900 x 400 of 1000 x 500 pixels, 72 percent of the window.
  big.commands[2].color.g = 0.5f;
  EXPECT_TRUE(FrameDamage::between(before, big).full) << "a change over most of the window";

  // Two small changes far apart: two small rectangles, not one that spans the window.
  DrawList corners = before;
  corners.commands[0].color.r = 0.2f;
  corners.commands[1].color.r = 0.2f;
  const FrameDamage apart = FrameDamage::between(before, corners);
  ASSERT_FALSE(apart.full);
  EXPECT_EQ(apart.rects.size(), 2u);

  // Many: at most MAX_RECTS, still covering each.
  std::vector<DrawCommand> dots;
  // The dots step 80 right and 35 down from (40, 30) to (920, 415), each 10 wide, so no two touch.
  for (int k = 0; k < 12; ++k) dots.push_back(box(40.0f + 80 * k, 30.0f + 35 * k, 10, 10));
  const DrawList many = frame(dots);
  DrawList changed = many;
  for (DrawCommand& c : changed.commands) c.color.b = 0.3f;
  const FrameDamage all = FrameDamage::between(many, changed);
  ASSERT_FALSE(all.full);
  EXPECT_LE(all.rects.size(), FrameDamage::MAX_RECTS);
  for (const DrawCommand& c : many.commands) EXPECT_TRUE(covers(all.rects, FrameDamage::bounds(c)));
}

}  // namespace
}  // namespace rummy::platform
