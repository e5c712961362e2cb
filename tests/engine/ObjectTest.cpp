/*
 * Pins down how objects and their components live, nest, order and move within an Engine.
 * Lifecycle writes its callbacks into a log, so their exact order can be compared with the frames
 * stepped in between. The other tests work on the object tree directly: lookups by name or path,
 * Refs that turn null, sibling order as the draw list shows it, and positions composed through
 * parents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

class Lifecycle : public Component {
 public:
  explicit Lifecycle(std::vector<std::string>& log) : mLog(log) {}

 protected:
  void awake() override { mLog.push_back("awake"); }
  void onEnable() override { mLog.push_back("enable"); }
  void start() override { mLog.push_back("start"); }
  void update() override {
    // Runs of updates collapse into one entry, so the expected log does not depend on how many
    // frames were stepped.
    if (mLog.empty() || mLog.back() != "update") mLog.push_back("update");
  }
  void onDisable() override { mLog.push_back("disable"); }
  void onDestroy() override { mLog.push_back("destroy"); }

 private:
  std::vector<std::string>& mLog;
};

}  // namespace

TEST(Object, ComponentsGoThroughTheirLifecycleInOrder) {
  std::vector<std::string> log;  // outlives the engine, whose end disables the last component
  Engine engine;
  HeadlessRunner run(engine);
  Object& o = engine.createObject("o");
  o.addComponent<Lifecycle>(log);
  // start is missing because it waits for the first frame.
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
  run.stepFrames(2);
  o.setActive(false);
  run.stepFrames(1);
  // Activating again brings enable, but neither awake nor start a second time. The destroy below
  // takes effect at the end of the next frame, so one more update comes before disable and
  // destroy.
  o.setActive(true);
  o.destroy();
  EXPECT_FALSE(o.isDestroyed());  // at the end of the frame
  run.stepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "start", "update", "disable", "enable",
                                           "update", "disable", "destroy"}));

  // On an inactive parent, awake waits for the first activation.
  log.clear();
  Object& hidden = engine.createObject("hidden");
  hidden.setActive(false);
  Object& child = hidden.addChild("child");
  child.addComponent<Lifecycle>(log);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  hidden.setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
}

TEST(Object, ChildrenAreFoundByNameAndPathAndRefsGoNullOnDestruction) {
  Engine engine;
  Object& panel = engine.createObject("panel");
  Object& timer = panel.addChild("profile").addChild("timer");
  panel.addChild("selected");
  EXPECT_EQ(panel.find("profile/timer"), &timer);
  EXPECT_EQ(engine.find("panel/profile/timer"), &timer);
  EXPECT_EQ(panel.find("profile/missing"), nullptr);
  EXPECT_EQ(panel.findInDescendants("timer"), &timer);
  EXPECT_EQ(panel.findChild("timer"), nullptr);  // not a direct child
  Ref<Object> ref = &timer;
  auto& image = timer.addComponent<Image>();
  Ref<Image> imageRef = &image;
  // The search begins at the object itself, so timer's own Image is found.
  EXPECT_EQ(timer.getComponentInParent<Image>(), &image);
  EXPECT_EQ(panel.getComponentInChildren<Image>(), &image);
  // Takes the whole subtree along, so the Refs to the grandchild and to its component turn null at
  // once.
  panel.destroyImmediate();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(imageRef);
  EXPECT_EQ(engine.find("panel"), nullptr);
}

TEST(Object, SiblingOrderIsDrawOrderAndIndexesClamp) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& hand = engine.createObject("hand");
  std::vector<Object*> cards;
  for (int i = 0; i < 4; ++i) {
    Object& c = hand.addChild("c" + std::to_string(i));
    c.setSize({10, 10});
    c.setLocalPosition({static_cast<float>(i * 100), 0, 0});
    c.addComponent<Image>();
    cards.push_back(&c);
  }
  cards[0]->setSiblingIndex(99);  // past the end: last
  cards[3]->setSiblingIndex(-5);  // before the start: first
  // From c0 c1 c2 c3 the first move gives c1 c2 c3 c0, the second c3 c1 c2 c0.
  EXPECT_EQ(hand.children(), (std::vector<Object*>{cards[3], cards[1], cards[2], cards[0]}));
  EXPECT_EQ(cards[2]->siblingIndex(), 2);
  DrawList list;
  engine.buildDrawList(list);
  ASSERT_EQ(list.commands.size(), 4u);
  Canvas& canvas = engine.canvas();
  // The first command is the first sibling, cards[3] at x 300; the last, cards[0] at x 0, is drawn
  // on top.
  EXPECT_NEAR(list.commands[0].center.x, canvas.canvasToScreen({300, 0}).x, 1e-3);
  EXPECT_NEAR(list.commands[3].center.x, canvas.canvasToScreen({0, 0}).x, 1e-3);
}

TEST(Object, WorldPositionsFollowParentsAndReparentingKeepsTheWorldPlace) {
  Engine engine;
  Object& table = engine.createObject("table");
  table.setLocalPosition({100, 50, 1});
  table.setLocalRotation({0, 0, 90});
  table.setLocalScale(2);
  Object& card = table.addChild("card");
  card.setLocalPosition({10, 0, 2});
  Vec3 world = card.position();
  EXPECT_NEAR(world.x, 100, 1e-3);  // turned a quarter counter-clockwise, doubled
  // The local x of 10 doubles to 20 and the turn points it upwards: 50 + 20.
  EXPECT_NEAR(world.y, 70, 1e-3);
  // z simply adds up, 1 + 2; the scale does not apply to it.
  EXPECT_NEAR(world.z, 3, 1e-3);
  Object& deck = engine.createObject("deck");
  deck.setLocalPosition({-300, 0, 0});
  ASSERT_TRUE(card.setParent(&deck));
  EXPECT_NEAR(card.position().x, 100, 1e-3);
  EXPECT_NEAR(card.position().y, 70, 1e-3);
  // Local values are worked out anew to keep the world ones: 100 - (-300) = 400, and the card
  // itself takes on the scale and turn it had from table.
  EXPECT_NEAR(card.localPosition().x, 400, 1e-3);
  EXPECT_NEAR(card.localScale().x, 2, 1e-3);
  EXPECT_NEAR(card.localRotation().z, 90, 1e-3);
  ASSERT_TRUE(card.setParent(&table, false));  // keeps local values
  EXPECT_NEAR(card.localPosition().x, 400, 1e-3);
  EXPECT_FALSE(table.setParent(&card));  // a cycle is refused
  // A world position, so it has to be carried back through table's shift, turn and scale.
  card.setPosition({0, 0, 0});
  EXPECT_NEAR(card.position().x, 0, 1e-3);
  EXPECT_NEAR(card.position().y, 0, 1e-3);
}
