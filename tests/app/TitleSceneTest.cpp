// The title screen, headless: the balance read from the preferences, the profile panel, the picture
// picker, Play starting the offline table, the back key, and a screenshot that shows a real screen.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ads/AdHelper.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/system/NetworkReachability.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/Preferences.h"
#include "profile/SceneValues.h"
#include "profile/TitleScene.h"
#include "profile/TitleSceneScript.h"
#include "support/Screenshots.h"

namespace rummy {
namespace {

using platform::Object;

class TitleSceneTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  platform::Engine engine;
  std::unique_ptr<platform::HeadlessRunner> run;
  std::string loadedTable;
  SceneValues handedToTable;

  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // settings.
    folder = std::filesystem::temp_directory_path() /
             ("rummy-title-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    Preferences::open(folder);
    engine.scenes().registerScene(std::string(TitleScene::NAME), TitleScene::build);
    // The table itself is tested elsewhere; here it only records that it was asked for.
    engine.scenes().registerScene(std::string(TitleSceneScript::TABLE_SCENE), [this](platform::Engine& e) {
      loadedTable = TitleSceneScript::TABLE_SCENE;
      // The values are taken over while the scene is being built, so a test can still read them
      // after the load.
      handedToTable = SceneValues::handed(e.scenes());
    });
  }
  void TearDown() override {
    // The network switch is shared by the whole process; a test that stops early at a failed
    // ASSERT would otherwise leave the following ones offline.
    Constants::networkReachability().setOffline(false);
    Preferences::close();
    std::filesystem::remove_all(folder);
  }

  // Saves at once so that the value is in the settings file too, not just in memory. Call it
  // before start(), since the title takes up its balance when it loads.
  void store(const char* key, const std::string& text) {
    Preferences::store().setText(key, text);
    Preferences::store().save();
  }
  void start(const SceneValues& handed = {},
             double frameTime = platform::HeadlessRunner::DEFAULT_FRAME_TIME) {
    // The new runner is built before the assignment destroys the previous one, so for a moment
    // both exist on the same engine.
    run = std::make_unique<platform::HeadlessRunner>(engine, frameTime);
    engine.scenes().loadScene(TitleScene::NAME, handed);
    run->runFor(0.5);
  }
  // Looked up anew at each call because every start() loads the scene again: don't keep the
  // reference across a start(), and don't ask for it before the first one.
  TitleSceneScript& script() {
    return *engine.find("Canvas")
                ->findInDescendants(TitleScene::CONTROLLER)
                ->getComponent<TitleSceneScript>();
  }
  // A missing object counts as hidden, just as one that is inactive itself or through a parent.
  bool shown(const char* path) {
    Object* o = engine.find(path);
    return o && o->activeInHierarchy();
  }
  std::string text(const char* path) {
    Object* o = engine.find(path);
    // A missing object gives a text that names its path, so the failed comparison tells what was
    // not found instead of crashing on null.
    return o ? o->getComponent<platform::Text>()->text : "<missing " + std::string(path) + ">";
  }
};

TEST_F(TitleSceneTest, FirstStartShowsTheDefaultBalanceAndAGuestPanel) {
  start();
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$5000");
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "YOU");
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/scorebg/score"), "$ 5000");
  EXPECT_FALSE(Preferences::store().hasKey("chips"));  // nothing is written until there is something to keep
}

TEST_F(TitleSceneTest, StoredBalanceIsReadToppedUpBelow80AndWrittenBack) {
  struct Case {
    const char* stored;
    const char* shown;
    // The limit is 80 itself: 79 is replaced and 80 stays. The starting balance replaces the rest
    // instead of being added to it, so 12 becomes 5000 and not 5012; a text that is no number goes
    // the same way.
    const char* written;
  } cases[] = {{"12", "$5000", "5000"},
               {"79", "$5000", "5000"},
               {"80", "$80", "80"},
               {"123456", "$123456", "123456"},
               {"lots", "$5000", "5000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store("chips", c.stored);
    start();
    EXPECT_EQ(text("Canvas/Balance/coinText"), c.shown);
    EXPECT_EQ(Preferences::store().getText("chips"), c.written);
    // The file holds it too: a fresh store reads the same value.
    EXPECT_EQ(platform::SettingsStore(folder).getText("chips"), c.written);
  }
}

TEST_F(TitleSceneTest, AStoredBalanceThatDoesNotReadIsKeptAsideBeforeTheStartingBalanceReplacesIt) {
  // The two numbers lie one past 10^18 on either side of zero. Both still fit in 64 bits, so it is
  // a limit on the balance that turns them down, not an overflow while reading.
  for (const char* stored : {"1000000000000000001", "-1000000000000000001", "lots"}) {
    SCOPED_TRACE(stored);
    // Empties the folder for each value, or the copies kept for the earlier ones would be counted
    // as well.
    std::filesystem::remove_all(folder);
    Preferences::open(folder);
    store("chips", stored);
    Preferences::open(folder);  // as at the next start
    start();
    EXPECT_EQ(text("Canvas/Balance/coinText"), "$5000");
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.path().filename().string().starts_with("settings.json.corrupt-")) continue;
      std::ifstream in(entry.path());
      kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Has to be an ASSERT: front() on an empty list is undefined.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept.front().find(stored), std::string::npos) << kept.front();
    EXPECT_EQ(platform::SettingsStore(folder).getText("chips"), "5000");
  }
}

TEST_F(TitleSceneTest, PickingAPictureStoresItAndMarksIt) {
  start();
  script().showProfilePickerDialog();
  run->runFor(0.4);
  rummy::testing::keepScreenshot(*run, "picker.png");
  EXPECT_TRUE(script().mProfilePicker->isShowing);
  EXPECT_TRUE(engine.find("Canvas/DialogBG")->activeSelf());
  script().onProfilePictureSelected(3);
  EXPECT_EQ(Preferences::store().getInt("profile", -1), 3);
  EXPECT_TRUE(engine.find("Canvas/ProfilePicker/picture3/selected")->activeSelf());
  EXPECT_FALSE(engine.find("Canvas/ProfilePicker/picture0/selected")->activeSelf());
  EXPECT_EQ(engine.find("Canvas/LocalPlayerProfile/profileMask/profile")
                ->getComponent<platform::Image>()
                ->sprite.texture,
            script().mProfilePics[3].texture);

  // The back key closes the picker first; the next start shows the stored picture.
  run->pressBack();
  EXPECT_FALSE(script().mProfilePicker->isShowing);
  EXPECT_FALSE(engine.find("Canvas/DialogBG")->activeSelf());
  start();
  EXPECT_EQ(script().mProfileIndex, 3);
  // Looked up again since start() has built a new scene; the picture now comes from the stored
  // index alone.
  auto* shown = engine.find("Canvas/LocalPlayerProfile/profileMask/profile")->getComponent<platform::Image>();
  EXPECT_EQ(shown->sprite.texture, script().mProfilePics[3].texture);
}

TEST_F(TitleSceneTest, AStoredPictureIndexOutsideTheStockIsIgnored) {
  Preferences::store().setInt("profile", 17);
  Preferences::store().save();
  start();
  // The index picks from mProfilePics, so one past its end must fall back to the first picture
  // before it is used.
  EXPECT_EQ(script().mProfileIndex, 0);
}

TEST_F(TitleSceneTest, PlayStartsTheOfflineTableWithFourSeatsAsGuest) {
  SceneValues fromTheTable;
  // Each value handed in is the opposite of what Play should pass on, so the checks below can't
  // pass on values merely carried through from the last table.
  fromTheTable.mGameMode = Constants::MULTIPLAYER;
  fromTheTable.mTotalPlayers = 2;
  fromTheTable.mIsGuest = false;
  start(fromTheTable);
  Object* play = engine.find("Canvas/PlayButton");
  ASSERT_NE(play, nullptr);
  run->tap(play->position().xy());
  run->stepFrames(2);
  EXPECT_EQ(loadedTable, "GameScene4P");
  EXPECT_EQ(handedToTable.mGameMode, Constants::OFFLINE);
  EXPECT_EQ(handedToTable.mTotalPlayers, 4);
  EXPECT_TRUE(handedToTable.mIsGuest);
}

TEST_F(TitleSceneTest, BackKeyWithNoDialogLeavesTheApplication) {
  int quits = 0;
  // The handler is static and holds a reference to the local counter, so it is cleared at the end,
  // before the counter goes out of scope.
  TitleSceneScript::mQuitApplication = [&quits] { ++quits; };
  start();
  run->pressBack();
  EXPECT_EQ(quits, 1);
  TitleSceneScript::mQuitApplication = nullptr;
}

TEST_F(TitleSceneTest, OnlineButtonsStartTheTableInTheirModeOnlyWhenTheNetworkIsThere) {
  struct Case {
    bool reachable;
    int players;  // 0: play with friends
  } cases[] = {{true, 2}, {true, 3}, {true, 4}, {true, 0}, {false, 3}, {false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reachable) + " " + std::to_string(c.players));
    Constants::networkReachability().setOffline(!c.reachable);
    // Forgets the table of the case before, or an offline case would seem to have started one.
    loadedTable.clear();
    start();
    if (c.players == 0) {
      script().onPlayWithFriends();
    } else {
      script().onPlayMultiplayer();
      EXPECT_EQ(script().mChoosePlayerDialog->isShowing, c.reachable);
      if (c.reachable) script().onPlayersChosen(c.players);
    }
    run->stepFrames(2);
    EXPECT_EQ(loadedTable.empty(), !c.reachable);
    if (!c.reachable) {
      EXPECT_TRUE(script().mResultDialog->isShowing);
      EXPECT_TRUE(shown("Canvas/DialogBG"));
      // With no table started, handedToTable still holds the values of an earlier case, so the
      // checks below would say nothing.
      continue;
    }
    EXPECT_FALSE(handedToTable.mIsGuest);
    // The chosen number of players goes with the multiplayer mode only; for a table with friends,
    // players is 0 and the counts are left unchecked.
    EXPECT_EQ(handedToTable.mGameMode, c.players ? Constants::MULTIPLAYER : Constants::PRIVATE_TABLE);
    if (c.players) {
      EXPECT_EQ(handedToTable.mTotalPlayers, c.players);
      EXPECT_EQ(handedToTable.mStartingLineup, c.players);
    }
  }
}

TEST_F(TitleSceneTest, BackKeyClosesThePickerThenTheInformationThenTheChooserThenQuits) {
  int quits = 0;
  TitleSceneScript::mQuitApplication = [&quits] { ++quits; };
  start();
  script().onPlayMultiplayer();
  run->runFor(0.4);
  rummy::testing::keepScreenshot(*run, "chooser.png");
  // Offline, playing with friends opens the information dialog instead of leaving for the table,
  // which puts a second dialog over the chooser.
  Constants::networkReachability().setOffline(true);
  script().onPlayWithFriends();
  script().showProfilePickerDialog();
  run->runFor(0.4);
  const std::vector<Dialog*> order{script().mProfilePicker, script().mResultDialog,
                                   script().mChoosePlayerDialog};
  for (std::size_t closed = 0; closed < order.size(); ++closed) {
    // Before each press the dialogs already closed are gone and the rest still show: at closed = 1
    // the picker is hidden, the information and the chooser are open.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->isShowing, i >= closed) << closed << i;
    run->pressBack();
    EXPECT_FALSE(order[closed]->isShowing);
    EXPECT_FALSE(shown("Canvas/DialogBG"));
    EXPECT_EQ(quits, 0);
  }
  run->pressBack();
  EXPECT_EQ(quits, 1);
  TitleSceneScript::mQuitApplication = nullptr;
}

TEST_F(TitleSceneTest, VideoButtonWaitsForAVideoAndPaysOnlyForOneWatchedToItsEnd) {
  struct Case {
    const char* stored;
    bool completed;
    std::int64_t chips;
    const char* hint;
  } cases[] = {{"1000", true, 1500, "You have been rewarded 500 coins"},
               {"1000", false, 1000, nullptr},
               {"40", true, 5500, "You have been rewarded 500 coins"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + std::string(c.completed ? " watched" : " closed early"));
    store("chips", c.stored);
    start();
    EXPECT_FALSE(shown("Canvas/RewardsButton"));
    ads::AdHelper::onRewardAdLaoded.raise();
    EXPECT_TRUE(shown("Canvas/RewardsButton"));
    EXPECT_TRUE(script().wobbling());
    // Completion only notes that a reward is due; the chips are checked after the close, which
    // also arrives for a video left early. mRewarded must be false again afterwards, or the next
    // early close would pay.
    if (c.completed) ads::AdHelper::onRewardAdComplete.raise();
    ads::AdHelper::onRewardAdClosed.raise();
    const std::int64_t before = c.stored == std::string("40") ? 5000 : 1000;
    EXPECT_EQ(script().mChips, c.completed ? c.chips : before);
    EXPECT_EQ(Preferences::store().getText("chips"), std::to_string(c.completed ? c.chips : before));
    EXPECT_EQ(text("Canvas/Balance/coinText"), "$" + std::to_string(c.completed ? c.chips : before));
    EXPECT_EQ(shown("Canvas/HintToast"), c.hint != nullptr);
    if (c.hint) {
      EXPECT_EQ(text("Canvas/HintToast/label"), c.hint);
    }
    EXPECT_FALSE(script().mRewarded);
    // The hint stays 3 s and half a second more.
    run->runFor(3.4);
    EXPECT_EQ(shown("Canvas/HintToast"), c.hint != nullptr);
    // Brings the time since the close to 3.6 s, just past the hint's 3.5 s.
    run->runFor(0.2);
    EXPECT_FALSE(shown("Canvas/HintToast"));
  }
}

TEST_F(TitleSceneTest, AVideoLoadedBeforeTheTitleIsShownAtOnce) {
  ads::AdHelper::mSettings = {true, "http://127.0.0.1:9"};
  start();
  ASSERT_NE(ads::AdHelper::myInstance.get(), nullptr);
  // Set by hand without raising the event, so the title loaded next can learn of the video only by
  // reading the flag.
  ads::AdHelper::myInstance->rewardAdLoaded = true;  // loaded while the table was played
  engine.scenes().loadScene(TitleScene::NAME);
  run->runFor(0.5);
  EXPECT_TRUE(shown("Canvas/RewardsButton"));
  EXPECT_TRUE(script().wobbling());
  // The helper outlives a scene change, so it is destroyed here and its settings are reset; later
  // tests then start without a loaded video.
  ads::AdHelper::myInstance->object().destroyImmediate();
  ads::AdHelper::mSettings = {};
}

TEST_F(TitleSceneTest, TheVideoIconWobblesWithTheGivenTurnsAndTimings) {
  // Frames of 5 ms put every sample time on a whole frame: 0.45 s is frame 90.
  start({}, 1.0 / 200);
  Object* icon = engine.find("Canvas/RewardsButton/videoIcon");
  ASSERT_NE(icon, nullptr);
  ads::AdHelper::onRewardAdLaoded.raise();
  // Half-way through each turn a tween (linear or in-out bounce alike) is half-way between its ends.
  struct Sample {
    double at;  // seconds since the button appeared
    // The last three samples repeat the first three 1.8 s later, which shows that the wobble
    // starts over.
    float degrees;
  } samples[] = {{0.2, 0}, {0.45, -7.5}, {0.65, 0}, {0.75, 2.5}, {0.85, 0},    {1.0, 2.5},
                 {1.2, 0}, {1.35, 2.5},  {1.8, 0},  {2.0, 0},    {2.25, -7.5}, {2.45, 0}};
  double now = 0;
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.at);
    run->runFor(s.at - now);
    now = s.at;
    // The tolerance is smaller than the smallest turn sampled: an icon standing still at 0 misses
    // the expected 2.5 by more than 1.6.
    EXPECT_NEAR(icon->localRotation().z, s.degrees, 1.6f);
  }
}

TEST_F(TitleSceneTest, ScreenshotShowsFeltCardsTitleAndButton) {
  start();
  rummy::testing::keepScreenshot(*run, "title-guest.png");
  // A first start stores nothing, so the folder may not exist yet.
  std::filesystem::create_directories(folder);
  std::filesystem::path png = folder / "title.png";
  ASSERT_TRUE(run->screenshot(png.string()));
  EXPECT_GT(std::filesystem::file_size(png), 20000u);

  std::vector<std::uint8_t> pixels = run->renderPixels();
  int w = run->width(), h = run->height();
  int green = 0, white = 0, gold = 0, red = 0;
  std::set<std::uint32_t> colours;
  for (int i = 0; i < w * h; ++i) {
    int r = pixels[i * 4], g = pixels[i * 4 + 1], b = pixels[i * 4 + 2];
    // Keeps the top five bits of each channel, so shades within the same step of eight count as
    // one colour and slight noise can't reach the number asked for below.
    colours.insert((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    // The four tests exclude one another, so no pixel is counted twice: a white one, for example,
    // would need a green above 265 to pass as felt.
    if (g > r + 30 && g > b + 20) ++green;
    if (r > 235 && g > 235 && b > 225) ++white;
    if (r > 230 && g > 180 && g < 225 && b < 120) ++gold;
    if (r > 200 && g < 80 && b < 80) ++red;
  }
  EXPECT_GT(green, w * h / 2);       // the felt fills the screen
  EXPECT_GT(white, w * h / 100);     // the faces of the fanned cards
  EXPECT_GT(gold, 2000);             // the title and the balance
  EXPECT_GT(red, 300);               // red suits on the cards
  EXPECT_GT(colours.size(), 1500u);  // pictures, not flat boxes
  // The Play button sits in the lower middle and is green.
  int bx = w / 2, by = h / 2 + static_cast<int>(260.0f / 1080 * h);
  const std::uint8_t* p = &pixels[(by * w + bx) * 4];
  EXPECT_GT(p[1], p[0] + 40);
}

}  // namespace
}  // namespace rummy
