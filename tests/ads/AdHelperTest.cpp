// AdHelper against a local stand-in of the house advert endpoints: one controller for the run, the three
// loads at start, the banner's place and switch, the interstitial's close and the next one, the rewarded
// video paying only after its whole length, the reload after a close, and loads that fail for good.

#include "ads/AdHelper.h"

#include <gtest/gtest.h>

#include "ads/AdStandIn.h"
#include "platform/core/Button.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/system/UrlOpener.h"
#include "webclient/FrameLoop.h"

namespace rummy::ads {
namespace {

using platform::Engine;
using rummy::testing::runFramesUntil;

class AdHelperTest : public ::testing::Test {
 protected:
  Engine engine;
  // Declared after engine because it runs on engine.io(). Members are destroyed in reverse order,
  // so the server goes before the io_context it uses.
  testing::AdStandIn standIn{engine.io()};
  std::vector<platform::Subscription> subscriptions;
  // Short names of the events in the order they were raised. The callbacks append through the
  // captured this, so a test can check order as well as presence.
  std::vector<std::string> raised;

  void SetUp() override {
    // Must be set before a test calls ensureCreated, which reads the switch and otherwise makes no
    // controller.
    AdHelper::mSettings = {true, standIn.origin()};
    // The four events share one type, so the loop walks their addresses and picks the recorded
    // name by comparing pointers.
    for (auto* event : {&AdHelper::onRewardAdComplete, &AdHelper::onRewardAdLaoded,
                        &AdHelper::onRewardAdClosed, &AdHelper::onInterstitialClosed}) {
      std::string name = event == &AdHelper::onRewardAdComplete ? "complete"
                         : event == &AdHelper::onRewardAdLaoded ? "loaded"
                         : event == &AdHelper::onRewardAdClosed ? "closed"
                                                                : "interstitialClosed";
      // The name is captured by value, since the loop's string is gone by the time an event is
      // raised.
      subscriptions.push_back(event->subscribe([this, name] { raised.push_back(name); }));
    }
    engine.scenes().registerScene("Scene", [](Engine& e) { e.createObject("Controller"); });
    engine.scenes().loadScene("Scene");
  }
  // The settings outlive the fixture. Left alone, they would hand the next test the address of a
  // server that no longer exists.
  void TearDown() override { AdHelper::mSettings = {}; }

  // Creates the controller and steps frames until all three adverts are ready, so tests begin with
  // nothing in flight. It uses EXPECT because googletest's ASSERT macros need a function that
  // returns void.
  AdHelper& startAndLoad() {
    AdHelper* ads = AdHelper::ensureCreated(engine);
    EXPECT_NE(ads, nullptr);
    // bannerView is tested for null first and asked isLoaded last, so the condition can be
    // evaluated before the view exists.
    EXPECT_TRUE(runFramesUntil(engine, [&] {
      return ads->bannerView && ads->rewardAdLoaded && ads->interstitialLoaded() &&
             ads->bannerView->isLoaded();
    }));
    return *ads;
  }
  // Raises the button's click directly, with no pointer input or frame in between, so whatever the
  // close does at once can be checked on the next line. The view must have a child named "close".
  void tapClose(platform::Object& view) {
    view.findChild("close")->getComponent<platform::Button>()->onClick.raise();
  }
  // Advances engine time in steps of 1/60 s. The 1e-9 slack stops rounding in the summed steps
  // from adding a frame: 3 s takes 180 steps, not 181.
  void runFor(double seconds) {
    const double until = engine.time().now() + seconds;
    while (engine.time().now() < until - 1e-9) engine.step(1.0 / 60);
  }
};

TEST_F(AdHelperTest, TwoControllersLeaveOneThatSurvivesSceneLoads) {
  AdHelper* first = AdHelper::ensureCreated(engine);
  ASSERT_NE(first, nullptr);
  // A second component made by hand, going round ensureCreated, has to give way as soon as it is
  // added.
  auto& second = engine.createObject("AdHelper").addComponent<AdHelper>();
  EXPECT_FALSE(second.isAlive());
  EXPECT_EQ(AdHelper::myInstance.get(), first);
  engine.scenes().loadScene("Scene");
  engine.step(1.0 / 60);
  EXPECT_EQ(AdHelper::myInstance.get(), first);
  EXPECT_EQ(AdHelper::ensureCreated(engine), first);
  // Counts controllers under the persistent root, which scene loads do not clear. The pointer
  // checks above would not notice an extra one left there.
  int helpers = 0;
  for (platform::Object* o : engine.persistentRoot().children())
    helpers += o->getComponent<AdHelper>() ? 1 : 0;
  EXPECT_EQ(helpers, 1);
}

TEST_F(AdHelperTest, AdvertsOffMakeNoController) {
  // SetUp has already switched adverts on, so this has to come before the first ensureCreated.
  AdHelper::mSettings.enabled = false;
  EXPECT_EQ(AdHelper::ensureCreated(engine), nullptr);
  EXPECT_EQ(AdHelper::myInstance.get(), nullptr);
}

TEST_F(AdHelperTest, BannerSitsAtTheBottomCentreAndFollowsShowBanner) {
  AdHelper& ads = startAndLoad();
  EXPECT_EQ(standIn.requests("banner"), 1);
  platform::Object* banner = ads.bannerView->view();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeInHierarchy());
  EXPECT_FLOAT_EQ(banner->localPosition().x, 0);
  // The position is the banner's centre, so taking off half the height gives its lower edge. On a
  // canvas 1080 high with its origin in the middle, the bottom is at -540.
  EXPECT_FLOAT_EQ(banner->localPosition().y - banner->size().y / 2, -540);
  EXPECT_FLOAT_EQ(banner->size().x, 320 * BANNER_SCALE);
  ads.showBanner(false);
  EXPECT_FALSE(banner->activeInHierarchy());
  ads.showBanner(true);
  EXPECT_TRUE(banner->activeInHierarchy());
  // The impression travels as an HTTP post, so frames must run until the server has seen it.
  ASSERT_TRUE(runFramesUntil(engine, [&] { return !standIn.events().empty(); }));
  EXPECT_EQ(standIn.events().front(), "banner/impression");
}

TEST_F(AdHelperTest, TappingAnAdvertOpensItsLinkAndOneWithoutALinkIsOnlyCounted) {
  // The recorded list is static and may still hold addresses from an earlier test.
  platform::UrlOpener::clearRecorded();
  AdHelper& ads = startAndLoad();
  auto tap = [](platform::Object& o) { o.getComponent<platform::Button>()->onClick.raise(); };
  tap(*ads.bannerView->view());
  ads.ShowInterstitial();
  tap(*ads.interstitial->view()->findChild("creative"));
  tapClose(*ads.interstitial->view());
  ads.ShowRewardAd();
  ASSERT_NE(ads.rewardAd->view(), nullptr);
  tap(*ads.rewardAd->view()->findChild("creative"));
  EXPECT_EQ(platform::UrlOpener::recorded(),
            (std::vector<std::string>{testing::AdStandIn::clickUrl("banner"),
                                      testing::AdStandIn::clickUrl("interstitial")}));
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    auto events = standIn.events();
    return std::count_if(events.begin(), events.end(),
                         [](const std::string& e) { return e.ends_with("/click"); }) == 3;
  })) << "every tap is counted, with a link or without";
  // Only http(s) addresses ever reach the system.
  EXPECT_FALSE(platform::UrlOpener::open("file:///etc/passwd"));
  EXPECT_FALSE(platform::UrlOpener::open("javascript:alert(1)"));
  // Still two: a refused address is not recorded either.
  EXPECT_EQ(platform::UrlOpener::recorded().size(), 2u);
}

TEST_F(AdHelperTest, ClosingAnInterstitialRaisesItsEventAndLoadsTheNext) {
  AdHelper& ads = startAndLoad();
  ads.ShowInterstitial();
  platform::Object* view = ads.interstitial->view();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(ads.interstitialLoaded());  // showing
  runFor(3);
  // raised may already hold "loaded" from the rewarded video, so only the last entry is checked
  // rather than the list being empty.
  EXPECT_TRUE(raised.empty() || raised.back() != "interstitialClosed");
  tapClose(*view);
  ASSERT_FALSE(raised.empty());
  EXPECT_EQ(raised.back(), "interstitialClosed");
  ASSERT_TRUE(runFramesUntil(engine, [&] { return ads.interstitialLoaded(); }));
  // One request at the start and one caused by the close.
  EXPECT_EQ(standIn.requests("interstitial"), 2);
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    auto events = standIn.events();
    return std::find(events.begin(), events.end(), "interstitial/impression") != events.end();
  }));
}

// With a length of 5 s, closing after 4.8 s gives only "closed", while closing after 5.1 s gives
// "complete" and then "closed".
TEST_F(AdHelperTest, RewardedVideoCompletesOnlyAfterItsWholeLength) {
  struct Case {
    double watched;
    std::vector<std::string> events;  // what the game hears, in order
  } cases[] = {{testing::AdStandIn::DURATION - 0.2, {"closed"}},
               {testing::AdStandIn::DURATION + 0.1, {"complete", "closed"}}};
  AdHelper& ads = startAndLoad();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.watched);
    ASSERT_TRUE(runFramesUntil(engine, [&] { return ads.rewardAdLoaded; }));
    // Drops the "loaded" raised while waiting, so the comparison below sees only what this showing
    // caused.
    raised.clear();
    ads.ShowRewardAd();
    platform::Object* view = ads.rewardAd->view();
    ASSERT_NE(view, nullptr);
    auto* seconds = view->findChild("secondsLeft")->getComponent<platform::Text>();
    EXPECT_EQ(seconds->text, "Reward in 5 s");
    runFor(c.watched);
    tapClose(*view);
    EXPECT_EQ(raised, c.events);
    // Until the next video has loaded there is none to show.
    EXPECT_FALSE(ads.rewardAdLoaded);
    // Showing without a loaded video must do nothing, so no view appears.
    ads.ShowRewardAd();
    EXPECT_EQ(ads.rewardAd->view(), nullptr);
    ASSERT_TRUE(runFramesUntil(engine, [&] { return ads.rewardAdLoaded; }));
    EXPECT_EQ(raised.back(), "loaded");
  }
  // The first load plus one reload after each of the two closes. Below, both showings count as
  // impressions but only the longer one as a completion.
  EXPECT_EQ(standIn.requests("rewarded"), 3);
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    auto events = standIn.events();
    return std::count(events.begin(), events.end(), "rewarded/completion") == 1 &&
           std::count(events.begin(), events.end(), "rewarded/impression") == 2;
  }));
}

TEST_F(AdHelperTest, ThePlayStripAdvancesFrameByFrame) {
  AdHelper& ads = startAndLoad();
  ads.ShowRewardAd();
  auto* image = ads.rewardAd->view()->findChild("creative")->getComponent<platform::Image>();
  std::vector<float> offsets;
  // Looked at half-way through each frame of the strip.
  runFor(testing::AdStandIn::FRAME_SECONDS / 2);
  // One sample more than there are frames, to see the strip wrap. Each frame is 160 wide, so the
  // offsets go 0, 160, 320, 480 and back to 0. Sampling mid-frame keeps the 1/60 s steps away from
  // the moment of change.
  for (int frame = 0; frame < testing::AdStandIn::FRAMES + 1; ++frame) {
    offsets.push_back(image->sprite.region.x);
    runFor(testing::AdStandIn::FRAME_SECONDS);
  }
  EXPECT_EQ(offsets, (std::vector<float>{0, 160, 320, 480, 0}));
}

TEST_F(AdHelperTest, LoadsThatFailAreNotRetried) {
  // Three different failures, set before the controller exists so that its first loads meet them:
  // no stock, a valid status whose kind is not the one asked for, and a server error.
  standIn.empty("interstitial");
  standIn.answer("rewarded", 200, R"({"id":"r","kind":"banner","image_url":"http://127.0.0.1:1/x.png"})");
  standIn.answer("banner", 503, R"({"error":"server is stopping"})");
  AdHelper* ads = AdHelper::ensureCreated(engine);
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    return ads->interstitial && ads->interstitial->state() == AdUnit::State::Failed &&
           ads->rewardAd->state() == AdUnit::State::Failed &&
           ads->bannerView->state() == AdUnit::State::Failed;
  }));
  // Half a minute of engine time gives any retry the chance to show up in the request counts
  // below.
  runFor(30);
  EXPECT_FALSE(ads->rewardAdLoaded);
  EXPECT_FALSE(ads->interstitialLoaded());
  ads->ShowInterstitial();
  ads->ShowRewardAd();
  EXPECT_EQ(ads->interstitial->view(), nullptr);
  EXPECT_EQ(ads->rewardAd->view(), nullptr);
  EXPECT_EQ(standIn.requests("interstitial"), 1);
  EXPECT_EQ(standIn.requests("rewarded"), 1);
  EXPECT_TRUE(raised.empty());
}

TEST(AdCreative, AnswersOutsideTheContractAreRefused) {
  const std::string good =
      R"({"id":"r1","kind":"rewarded","image_url":"http://127.0.0.1:8080/ads/creatives/r1.png","width":160,)"
      R"("height":90,"click_url":"","title":"t","frames":4,"frame_seconds":0.25,"duration_seconds":15})";
  std::string error;
  auto creative = readAdCreative(good, AdKind::Rewarded, error);
  ASSERT_TRUE(creative) << error;
  EXPECT_EQ(creative->frames, 4);
  EXPECT_DOUBLE_EQ(creative->durationSeconds, 15);

  // Returns a copy of the good answer with the first occurrence of one piece replaced, so each
  // case differs from a valid answer in one place. The piece must occur in it, or replace throws
  // on the npos position.
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string changed = good;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const std::string bad[] = {
      "not json",
      "[]",
      with(R"("kind":"rewarded")", R"("kind":"banner")"),
      with(R"("id":"r1")", R"("id":"")"),
      with("http://127.0.0.1:8080", "file://"),
      with(R"("width":160)", R"("width":0)"),
      with(R"("height":90)", R"("height":5000)"),
      with(R"("frames":4)", R"("frames":0)"),
      with(R"("frames":4)", R"("frames":100000)"),
      with(R"("frame_seconds":0.25)", R"("frame_seconds":0)"),
      with(R"("duration_seconds":15)", R"("duration_seconds":100000)"),
  };
  for (const std::string& body : bad) {
    SCOPED_TRACE(body);
    // Emptied for each case, so a message left by the previous one cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(readAdCreative(body, AdKind::Rewarded, error));
    EXPECT_FALSE(error.empty());
  }
  // A click address that is not http(s) is dropped, not followed.
  auto odd = readAdCreative(with(R"("click_url":"")", R"x("click_url":"javascript:alert(1)")x"),
                            AdKind::Rewarded, error);
  // The creative itself is still accepted, as an unusable link costs only the link.
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd->clickUrl.empty());
}

// An id is 1 to 64 characters long, with both sides of the upper limit tested. Characters such as
// & and = are refused because in a form body they would start further fields.
TEST(HouseAdNetwork, OnlyPlainPlayerIdsAreSent) {
  EXPECT_TRUE(HouseAdNetwork::isPlayerId("abc123"));
  EXPECT_TRUE(HouseAdNetwork::isPlayerId(std::string(64, 'a')));
  EXPECT_FALSE(HouseAdNetwork::isPlayerId(""));
  EXPECT_FALSE(HouseAdNetwork::isPlayerId(std::string(65, 'a')));
  EXPECT_FALSE(HouseAdNetwork::isPlayerId("a&b=c"));
  EXPECT_FALSE(HouseAdNetwork::isPlayerId("a b"));
}

}  // namespace
}  // namespace rummy::ads
