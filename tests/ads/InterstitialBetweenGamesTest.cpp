// The table's side of the adverts, headless in virtual time: the interstitial shown before the next
// game when one is loaded (the next game 0.5 s after it closes, not before; the back key closes it), the
// next game at once when none is loaded, and the banner away while the round's results are shown.

#include <gtest/gtest.h>

#include <filesystem>

#include "ads/AdHelper.h"
#include "ads/AdStandIn.h"
#include "platform/core/Engine.h"
#include "platform/core/SoundSource.h"
#include "platform/headless/HeadlessRunner.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "support/Screenshots.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "table/ResultScreen.h"
#include "table/TableRound.h"
#include "webclient/FrameLoop.h"

namespace rummy::ads {
namespace {

using table::GameManager;

class InterstitialBetweenGamesTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  platform::Engine engine;
  testing::AdStandIn standIn{engine.io()};
  platform::HeadlessRunner runner{engine, 1.0 / 60};

  void SetUp() override {
    char pattern[] = "/tmp/rummy-ads-XXXXXX";
    folder = mkdtemp(pattern);
    Preferences::open(folder);
    GameManager::mSeed = 99;
    AdHelper::mSettings = {true, standIn.origin()};
    table::GameScene::registerWith(engine);
  }
  void TearDown() override {
    AdHelper::mSettings = {};
    Preferences::close();
    std::filesystem::remove_all(folder);
  }

  // The table with the advert controller's three loads done (or failed).
  GameManager& startTable() {
    AdHelper* ads = AdHelper::ensureCreated(engine);
    engine.scenes().loadScene(std::string(table::GameScene::NAME));
    EXPECT_TRUE(rummy::testing::runFramesUntil(engine, [&] {
      return ads->interstitial && ads->interstitial->state() != AdUnit::State::Loading &&
             ads->bannerView->state() != AdUnit::State::Loading;
    }));
    runner.runFor(1);
    return *GameManager::mInstance;
  }
};

TEST_F(InterstitialBetweenGamesTest, NextGameStartsHalfASecondAfterTheInterstitialCloses) {
  GameManager& game = startTable();
  AdHelper& ads = *AdHelper::myInstance;
  ASSERT_TRUE(ads.interstitialLoaded());
  const platform::Ref<table::TableRound> round = game.mRound;
  game.createNewGame();
  platform::Object* view = ads.interstitial->view();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(game.object().getComponent<platform::SoundSource>()->paused());
  runner.runFor(10);
  rummy::testing::keepScreenshot(runner,
                                 "interstitial.png");  // the advert stays as long as the user looks at it
  EXPECT_EQ(game.mRound.get(), round.get());
  // The back key closes the advert and only the advert.
  runner.pressBack();
  EXPECT_EQ(AdHelper::myInstance->interstitial->view(), nullptr);
  EXPECT_FALSE(game.mQuitDialog->isShowing);
  EXPECT_FALSE(game.object().getComponent<platform::SoundSource>()->paused());
  runner.runFor(0.45);
  EXPECT_EQ(game.mRound.get(), round.get());
  runner.runFor(0.1);
  EXPECT_NE(game.mRound.get(), round.get());
}

TEST_F(InterstitialBetweenGamesTest, WithNoInterstitialTheNextGameStartsAtOnce) {
  standIn.empty("interstitial");
  GameManager& game = startTable();
  EXPECT_FALSE(AdHelper::myInstance->interstitialLoaded());
  const platform::Ref<table::TableRound> round = game.mRound;
  game.createNewGame();
  EXPECT_NE(game.mRound.get(), round.get());
  EXPECT_EQ(AdHelper::myInstance->interstitial->view(), nullptr);
}

TEST_F(InterstitialBetweenGamesTest, BannerLeavesTheResultsFreeAndComesBack) {
  GameManager& game = startTable();
  platform::Object* banner = AdHelper::myInstance->bannerView->view();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeInHierarchy());
  rummy::testing::keepScreenshot(runner, "banner-table.png");
  game.mResultScreen->setPlayers(game.mPlayers,
                                 round::RoundSettled{1, 0, 0, std::vector<int>(game.mPlayers.size(), 0)});
  EXPECT_FALSE(banner->activeInHierarchy());
  game.mResultScreen->hide();
  EXPECT_TRUE(banner->activeInHierarchy());
  // A rewarded video opens over whatever the screen shows, its seconds counting down.
  ASSERT_TRUE(rummy::testing::runFramesUntil(engine, [] { return AdHelper::myInstance->rewardAdLoaded; }));
  AdHelper::myInstance->ShowRewardAd();
  ASSERT_NE(AdHelper::myInstance->rewardAd->view(), nullptr);
  runner.runFor(1.6);
  rummy::testing::keepScreenshot(runner, "rewarded.png");
}

}  // namespace
}  // namespace rummy::ads
