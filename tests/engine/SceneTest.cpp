/*
 * Checks scene loading with two registered builder functions, one for the title and one for the
 * table, which receives a handed value. A load asked for during a frame is carried out at its end,
 * one asked for between frames at once. Objects of the old scene are destroyed unless marked with
 * dontDestroyOnLoad, while the statics in TableMode keep their values.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"

using namespace rummy::platform;

namespace {

// Class-wide state, as the game's mode and seat counts are.
struct TableMode {
  static inline int mGameMode = 0;
  static inline int mDestroyed = 0;
};

class Controller : public Component {
 protected:
  void onDestroy() override { ++TableMode::mDestroyed; }
};

class LoadsTableOnBack : public Component {
 public:
  void update() override {
    if (engine().input().backKeyDown()) {
      TableMode::mGameMode = 3;
      // Wrapped in std::string because the builder reads it with any_cast<std::string>, which
      // throws for another type, a char pointer included.
      engine().scenes().loadScene("GameScene4P", std::string("handed"));
      mStillHere = true;  // the load waits for the end of the frame
    }
  }
  bool mStillHere = false;
};

}  // namespace

TEST(Scene, LoadingDestroysTheOldSceneAtTheEndOfTheFrameAndStaticFieldsLiveOn) {
  Engine engine;
  HeadlessRunner run(engine);
  // Statics outlive a test, so values from an earlier run in the same process are cleared first.
  TableMode::mGameMode = 0;
  TableMode::mDestroyed = 0;
  int tableBuilds = 0;
  std::string handedToTable;
  engine.scenes().registerScene("TitleScene", [](Engine& e) {
    Object& title = e.createObject("TitleSceneScript");
    title.addComponent<Controller>();
    title.addComponent<LoadsTableOnBack>();
  });
  engine.scenes().registerScene("GameScene4P", [&](Engine& e) {
    ++tableBuilds;
    handedToTable = std::any_cast<std::string>(e.scenes().handed());
    e.createObject("GameManager").addComponent<Controller>();
  });
  EXPECT_FALSE(engine.scenes().loadScene("NoSuchScene"));
  ASSERT_TRUE(engine.scenes().loadScene("TitleScene"));
  Object& persistent = engine.createObject("WebClient");
  persistent.dontDestroyOnLoad();
  Ref<Object> title = engine.find("TitleSceneScript");
  ASSERT_TRUE(title);
  // Runs a frame itself, so the load is done when it returns.
  run.pressBack();
  EXPECT_EQ(engine.scenes().activeSceneName(), "GameScene4P");
  EXPECT_FALSE(title);
  EXPECT_EQ(TableMode::mDestroyed, 1);
  EXPECT_EQ(TableMode::mGameMode, 3);
  EXPECT_EQ(tableBuilds, 1);
  EXPECT_EQ(handedToTable, "handed");
  EXPECT_NE(engine.find("GameManager"), nullptr);
  EXPECT_EQ(engine.find("WebClient"), &persistent);
  // TitleScene was registered first, hence index 0.
  ASSERT_TRUE(engine.scenes().loadScene(0));  // by index, outside a frame: at once
  EXPECT_EQ(engine.scenes().activeSceneName(), "TitleScene");
  EXPECT_EQ(engine.find("GameManager"), nullptr);
  EXPECT_EQ(TableMode::mDestroyed, 2);
  EXPECT_FALSE(engine.scenes().handed().has_value());  // a load with nothing handed leaves nothing behind
  EXPECT_EQ(TableMode::mGameMode, 3);
}
