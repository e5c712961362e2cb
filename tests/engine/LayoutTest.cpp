/*
 * Checks where HorizontalLayoutGroup puts its children and how wide it makes them. Expected x
 * values are child centres, measured from the centre of the parent. The layout is done while
 * frames run, so a change is followed by stepFrames before positions are read.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/LayoutElement.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

TEST(Layout, ARowOfPreferredWidthsIsCentredAndInactiveChildrenAreSkipped) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& hand = engine.createObject("hand");
  hand.setSize({1000, 200});
  auto& row = hand.addComponent<HorizontalLayoutGroup>();
  row.spacing = 10;
  for (int i = 0; i < 4; ++i) {
    Object& c = hand.addChild("c" + std::to_string(i));
    c.setSize({100, 150});
    c.setLocalPosition({0, 77, 5});
  }
  hand.child(2)->setActive(false);
  hand.child(3)->addComponent<LayoutElement>().preferredWidth = 200;
  run.stepFrames(1);
  // Widths 100, 100, 200 and two gaps: 420 wide, centred.
  EXPECT_FLOAT_EQ(hand.child(0)->localPosition().x, -160);
  // The row starts at -420 / 2 = -210, and the second child begins 110 further on: -100 + 50 =
  // -50.
  EXPECT_FLOAT_EQ(hand.child(1)->localPosition().x, -50);
  EXPECT_FLOAT_EQ(hand.child(3)->localPosition().x, 110);
  EXPECT_FLOAT_EQ(hand.child(0)->localPosition().y, 0);  // centred vertically
  // The y of 77 was overwritten, but z is left alone.
  EXPECT_FLOAT_EQ(hand.child(0)->localPosition().z, 5);
  // Reordering the siblings reorders the row.
  hand.child(3)->setSiblingIndex(0);
  run.stepFrames(1);
  // The child 200 wide now comes first: -210 + 100.
  EXPECT_FLOAT_EQ(hand.child(0)->localPosition().x, -110);
}

TEST(Layout, FlexibleChildrenShareTheRestAndSwitchingOffLeavesChildrenWherePlaced) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& bar = engine.createObject("bar");
  bar.setSize({600, 100});
  auto& row = bar.addComponent<HorizontalLayoutGroup>();
  row.align = TextAlign::Left;
  row.paddingLeft = 50;
  row.controlChildWidth = true;
  Object& fixed = bar.addChild("fixed");
  fixed.setSize({100, 50});
  Object& grow = bar.addChild("grow");
  auto& element = grow.addComponent<LayoutElement>();
  element.preferredWidth = 50;
  element.flexibleWidth = 1;
  run.stepFrames(1);
  // The left edge is -300 and the padding moves the start to -250, so fixed is centred at -200 and
  // grow begins at -150. Grow gets its preferred 50 plus the 400 left over, which centres it at
  // 75.
  EXPECT_FLOAT_EQ(fixed.localPosition().x, -200);
  EXPECT_FLOAT_EQ(grow.size().x, 450);
  EXPECT_FLOAT_EQ(grow.localPosition().x, 75);

  row.setEnabled(false);
  fixed.setLocalPosition({60 + 75, 80, 0});  // placed by slot from now on
  run.stepFrames(2);
  EXPECT_EQ(fixed.localPosition(), (Vec3{135, 80, 0}));
}
