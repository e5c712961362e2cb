/*
 * Drives pointer and key input through a real Engine by way of HeadlessRunner and checks what the
 * handlers on objects receive. Targets carry an Image, which raycasts hit, and a handler
 * component. Probe writes presses, taps and drag starts and ends as text into a log owned by the
 * test, so one comparison covers both the receiver and the order of events. Positions are canvas
 * units with the origin in the middle, and an object's size spreads evenly around its position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/BoxCollider2D.h"
#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

// Records what reaches it.
class Probe : public Component, public TapHandler, public DragHandler, public PressHandler {
 public:
  // Must be set before the first pointer event, since the callbacks write through it; addTarget
  // does so right after adding the component.
  std::vector<std::string>* log = nullptr;
  Vec2 lastDrag{};
  void onTap(const PointerEvent&) override { log->push_back(object().name() + " tap"); }
  void onBeginDrag(const PointerEvent&) override { log->push_back(object().name() + " begin"); }
  void onDrag(const PointerEvent& e) override {
    lastDrag = e.position;
    // A dragged card follows the pointer, as the hand does.
    object().setPosition({e.position.x, e.position.y, 0});
  }
  void onEndDrag(const PointerEvent& e) override {
    // hovered is null when the release lies over no target.
    log->push_back(object().name() + " end over " + (e.hovered ? e.hovered->name() : std::string("nothing")));
  }
  void onPointerDown(const PointerEvent&) override { log->push_back(object().name() + " down"); }
  void onPointerUp(const PointerEvent&) override { log->push_back(object().name() + " up"); }
};

// The Image makes the object hittable. At 165 wide it reaches 82.5 to each side of its position,
// which the x values in the tests rely on.
Object& addTarget(Engine& engine, const std::string& name, Vec3 position, std::vector<std::string>& log) {
  Object& o = engine.createObject(name);
  o.setLocalPosition(position);
  o.setSize({165, 208});
  o.addComponent<Image>();
  o.addComponent<Probe>().log = &log;
  return o;
}

}  // namespace

TEST(Input, AMoveWithinTheThresholdIsATapAndBeyondItADragWithoutTap) {
  Engine engine;
  HeadlessRunner run(engine);
  std::vector<std::string> log;
  addTarget(engine, "card", {0, 0, 0}, log);
  run.pointerDown({0, 0});
  run.pointerMove({InputRouter::DRAG_THRESHOLD - 2, 0});
  // Two units short of the threshold, so the press still ends as a tap, reported after the up.
  run.pointerUp({InputRouter::DRAG_THRESHOLD - 2, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"card down", "card up", "card tap"}));
  log.clear();
  run.drag({0, 0}, {300, 0}, 6);
  // No tap follows a drag, and up comes before end. The card moved along with the pointer and
  // still blocks raycasts, so the release at x 300 hovers over the card itself.
  EXPECT_EQ(log, (std::vector<std::string>{"card down", "card begin", "card up", "card end over card"}));
  EXPECT_NEAR(engine.find("card")->position().x, 300, 1e-3);
}

TEST(Input, TheTopmostTargetInDrawOrderIsHitAndBlockingOffLetsThePointerThrough) {
  Engine engine;
  HeadlessRunner run(engine);
  std::vector<std::string> log;
  Object& lower = addTarget(engine, "lower", {0, 0, 0}, log);
  Object& upper = addTarget(engine, "upper", {50, 0, 0}, log);
  // Lower spans x -82.5 to 82.5 and upper -32.5 to 132.5, so 20 lies on both and goes to the later
  // sibling, upper.
  run.tap({20, 0});
  run.tap({-80, 0});  // only the lower card is there
  EXPECT_EQ(log, (std::vector<std::string>{"upper down", "upper up", "upper tap", "lower down", "lower up",
                                           "lower tap"}));
  log.clear();
  lower.setAsLastSibling();  // now drawn above
  run.tap({20, 0});
  upper.setAsLastSibling();
  upper.setBlocksRaycasts(false);  // the dragged card: drop targets beneath it see the pointer
  run.tap({20, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"lower down", "lower up", "lower tap", "lower down", "lower up",
                                           "lower tap"}));
  // Upper is the last sibling here but does not block, so the ray passes on to lower.
  EXPECT_EQ(engine.input().raycast({20, 0}), &lower);
  EXPECT_EQ(engine.input().raycast({900, 0}), nullptr);
}

TEST(Input, ADragEndsOverWhatLiesBeneathAndATapMustEndOnItsTarget) {
  Engine engine;
  HeadlessRunner run(engine);
  std::vector<std::string> log;
  Object& zone = engine.createObject("zone");
  zone.setSize({800, 300});
  zone.setLocalPosition({0, -300, 0});
  zone.addComponent<Image>();
  auto& box = zone.addComponent<BoxCollider2D>();
  // Like a dragged card: it stops blocking when the drag begins, so the release sees the zone beneath.
  struct LiftingProbe : Probe {
    void onBeginDrag(const PointerEvent& e) override {
      Probe::onBeginDrag(e);
      object().setBlocksRaycasts(false);
    }
    void onEndDrag(const PointerEvent& e) override {
      Probe::onEndDrag(e);
      object().setBlocksRaycasts(true);
    }
  };
  Object& card = engine.createObject("card");
  card.setLocalPosition({0, 200, 0});
  card.setSize({165, 208});
  card.addComponent<Image>();
  card.addComponent<LiftingProbe>().log = &log;
  run.drag({0, 200}, {100, -300}, 5);
  EXPECT_EQ(log.back(), "card end over zone");
  // The card followed the pointer to (100, -300). The box takes its extent from the object: 300
  // high around y -300 gives -450 to -150, so y -100 is outside.
  EXPECT_TRUE(box.containsPoint(card.position().xy()));
  EXPECT_FALSE(box.containsPoint({100, -100}));
  // The lowest corner comes first, then width and height.
  EXPECT_EQ(box.bounds(), (Rect{-400, -450, 800, 300}));
}

TEST(Input, WithoutADragHandlerATapCountsOnlyWhenReleasedOnItsTarget) {
  Engine engine;
  HeadlessRunner run(engine);
  struct TapOnly : Component, TapHandler {
    int taps = 0;
    void onTap(const PointerEvent&) override { ++taps; }
  };
  Object& button = engine.createObject("button");
  button.setSize({200, 100});
  auto& tap = button.addComponent<TapOnly>();
  Object& label = button.addChild("label");
  label.setSize({100, 40});
  label.addComponent<Image>();  // the only raycast target: the hit bubbles up to the button
  run.drag({0, 0}, {400, 0}, 4);
  EXPECT_EQ(tap.taps, 0);  // released off the button
  run.pointerDown({10, 0});
  // Nothing here handles drags, so going past the threshold does not cancel the tap; the place of
  // the release decides.
  run.pointerMove({400, 0});
  run.pointerUp({-20, 5});  // wandered off and came back
  EXPECT_EQ(tap.taps, 1);
}

TEST(Input, ButtonsClickOnlyWhileInteractableAndTheBackKeyLastsOneFrame) {
  Engine engine;
  HeadlessRunner run(engine);
  Object& b = engine.createObject("deal");
  b.setSize({200, 80});
  auto& image = b.addComponent<Image>();
  image.color = Color::rgba8(200, 100, 0);
  auto& button = b.addComponent<Button>();
  int clicks = 0;
  button.onClick.add([&] { ++clicks; });
  run.tap({0, 0});
  button.setInteractable(false);
  EXPECT_NE(image.color, Color::rgba8(200, 100, 0));  // greyed
  run.tap({0, 0});
  button.setInteractable(true);
  b.setActive(false);
  // Interactable again but inactive, so of the three taps only the first has counted.
  run.tap({0, 0});
  EXPECT_EQ(clicks, 1);

  struct BackWatcher : Component {
    int seen = 0;
    // Counts frames, not presses, so a key still down in a second frame would give 2.
    void update() override { seen += engine().input().backKeyDown() ? 1 : 0; }
  };
  auto& watcher = engine.createObject("watcher").addComponent<BackWatcher>();
  run.pressBack();
  run.stepFrames(3);
  EXPECT_EQ(watcher.seen, 1);
}
