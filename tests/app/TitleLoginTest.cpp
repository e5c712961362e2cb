// The title screen's login against a real rummy-server, headless: LOGIN asks for a first name, the
// user's name, balance (a new user's with the welcome bonus) and downloaded picture arrive, a reward is
// uploaded, and LOGOUT brings the stored balance and stock picture back; an error or a cancel changes
// nothing. With RUMMY_SCREENSHOTS
// set to a folder, the screens on the way are written there as PNGs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/AdHelper.h"
#include "login/SocialLogin.h"
#include "login/UserSession.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/system/NetworkReachability.h"
#include "profile/Constants.h"
#include "profile/LoginDialog.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "profile/TitleSceneScript.h"
#include "support/Screenshots.h"
#include "support/ServerProcess.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "webclient/FrameLoop.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy {
namespace {

using platform::Object;
using rummy::testing::runFramesUntil;

class TitleLoginTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  rummy::testing::ServerProcess server{RUMMY_SERVER_BINARY,
                                       {"--data", (folder.path() / "data").string(), "--threads", "2"},
                                       folder.path() / "server.log"};
  platform::Engine engine;
  std::unique_ptr<platform::HeadlessRunner> run;

  void SetUp() override {
    ASSERT_TRUE(server.error().empty()) << server.error();
    Preferences::open(folder.path() / "config");
    Constants::SERVER_URL = server.url("/api/rummy_server.php");
    login::SocialLogin::mRunSettings = {};
    login::SocialLogin::mRunSettings.serverUrl = Constants::SERVER_URL;
    login::SocialLogin::mRunSettings.tokenFile = folder.path() / "config" / login::TOKEN_FILE_NAME;
    engine.scenes().registerScene(std::string(TitleScene::NAME), TitleScene::build);
  }
  void TearDown() override {
    run.reset();
    Preferences::close();
  }

  void start(const std::string& chips, int picture) {
    Preferences::store().setText("chips", chips);
    Preferences::store().setInt("profile", picture);
    Preferences::store().save();
    run = std::make_unique<platform::HeadlessRunner>(engine);
    engine.scenes().loadScene(TitleScene::NAME);
    run->runFor(0.5);
  }
  TitleSceneScript& script() {
    return *engine.find("Canvas")
                ->findInDescendants(TitleScene::CONTROLLER)
                ->getComponent<TitleSceneScript>();
  }
  std::string text(const char* path) { return engine.find(path)->getComponent<platform::Text>()->text; }
  const platform::Texture& picture() {
    return engine.find("Canvas/LocalPlayerProfile/profileMask/profile")
        ->getComponent<platform::Image>()
        ->sprite.texture;
  }
  void tap(const char* path) { run->tap(engine.find(path)->position().xy()); }
  void keep(const std::string& name) {
    if (const char* dir = std::getenv("RUMMY_SCREENSHOTS"))
      run->screenshot((std::filesystem::path(dir) / name).string());
  }
  // Taps LOGIN and types `name` into the dialog.
  void logInAs(const std::string& name) {
    tap("Canvas/LoginButton");
    run->runFor(0.4);
    ASSERT_TRUE(script().mLoginDialog->isShowing);
    engine.input().typeText(name);
    run->stepFrames(1);
    keep("login-dialog.png");
    tap("Canvas/LoginDialog/ok");
  }
};

TEST_F(TitleLoginTest, LoginBringsTheUsersNamePictureAndUploadsLogoutBringsTheGuestBack) {
  start("1234", 2);
  const platform::Texture stock = picture();
  ASSERT_EQ(stock, script().mProfilePics[2].texture);
  EXPECT_EQ(text("Canvas/LoginButton/label"), "LOGIN");

  logInAs("Ada");
  ASSERT_TRUE(runFramesUntil(engine, [&] { return !(picture() == stock); })) << "the picture downloads";
  EXPECT_EQ(text("Canvas/LoginButton/label"), "LOGOUT");
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "Ada");
  EXPECT_FALSE(script().mLoginDialog->isShowing);
  // A user the server does not know brings the stored balance and gets the welcome bonus on top.
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$3234");
  const login::UserSession& user = *login::UserSession::myInstance;
  const std::string id = user.userId();
  EXPECT_FALSE(id.empty());
  EXPECT_TRUE(user.newUser());
  EXPECT_EQ(user.name(), "Ada");
  EXPECT_EQ(user.avatarUrl(), login::SocialLogin::myInstance->pictureUrl("?width=350&height=350"));
  EXPECT_EQ(user.picture().texture, picture());
  // Cut to the round mask: a corner is clear, the middle is not.
  const platform::TextureData* pixels = picture().data();
  EXPECT_EQ(pixels->rgba[3], 0);
  EXPECT_EQ(pixels->rgba[(pixels->height / 2 * pixels->width + pixels->width / 2) * 4 + 3], 255);
  run->runFor(0.5);
  keep("title-logged-in.png");

  // A watched video pays and reaches the server under the user's id.
  ads::AdHelper::onRewardAdComplete.raise();
  ads::AdHelper::onRewardAdClosed.raise();
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$3734");
  std::vector<ServerProfile> stored;
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    std::optional<std::string> body;
    WebClient::myInstance->GET(getPlayerUrl(Constants::SERVER_URL, id),
                               [&](const std::string& b) { body = b; });
    runFramesUntil(engine, [&] { return body.has_value(); });
    stored = readProfileList(body.value_or("")).value_or(std::vector<ServerProfile>{});
    return !stored.empty();
  }));
  EXPECT_EQ(stored.front().score, 3734);
  EXPECT_EQ(stored.front().name, "Ada");
  EXPECT_EQ(Preferences::store().getText("chips", ""), "1234") << "the device's chips stay the guest's";

  tap("Canvas/LoginButton");
  EXPECT_EQ(text("Canvas/LoginButton/label"), "LOGIN");
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "YOU");
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$1234");
  EXPECT_EQ(picture(), stock);
  EXPECT_TRUE(user.userId().empty());
  EXPECT_FALSE(login::SocialLogin::myInstance->isLoggedIn());
}

TEST_F(TitleLoginTest, AtTheTableTheLoggedInUserKeepsItsServerProfileFromRoundToRound) {
  table::GameScene::registerWith(engine);
  start("1234", 2);
  logInAs("Ada");
  ASSERT_TRUE(runFramesUntil(engine, [&] { return login::UserSession::playing() != nullptr; }));
  const std::string id = login::UserSession::myInstance->userId();
  SceneValues values;
  values.mGameMode = Constants::OFFLINE;
  engine.scenes().loadScene(std::string(table::GameScene::NAME), values);
  run->stepFrames(2);
  table::GameManager* game = table::GameManager::mInstance;
  ASSERT_TRUE(game && game->localPlayer());
  // The seat shows the user's downloaded picture, whichever scene fetched it.
  const login::UserSession& user = *login::UserSession::myInstance;
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    const table::SeatView* local = game->localPlayer();
    return local && local->mFacebookID == id && user.picture().valid() &&
           local->mPicSprite.texture == user.picture().texture;
  }));
  const std::string avatar = login::SocialLogin::myInstance->pictureUrl("?width=350&height=350");
  EXPECT_EQ(game->localPlayer()->mAvatarUrl, avatar);
  EXPECT_EQ(game->localPlayer()->mChips, 3234);
  // Every round builds its seats anew: the user stays itself, picture included.
  game->createPlayers();
  const table::SeatView& local = *game->localPlayer();
  EXPECT_EQ(local.mFacebookID, id);
  EXPECT_EQ(local.mAvatarUrl, avatar);
  EXPECT_EQ(user.picture().texture, local.mPicSprite.texture);
}

TEST_F(TitleLoginTest, CancelAndErrorsLeaveTheGuestAsTheyWere) {
  start("900", 1);
  const platform::Texture stock = picture();
  // Cancelled from the dialog, then with the back key.
  tap("Canvas/LoginButton");
  run->runFor(0.4);
  tap("Canvas/LoginDialog/cancel");
  EXPECT_FALSE(script().mLoginDialog->isShowing);
  tap("Canvas/LoginButton");
  run->runFor(0.4);
  run->pressBack();
  EXPECT_FALSE(script().mLoginDialog->isShowing);
  EXPECT_FALSE(engine.find("Canvas/DialogBG")->activeSelf());
  // An empty name is not sent.
  tap("Canvas/LoginButton");
  run->runFor(0.4);
  tap("Canvas/LoginDialog/ok");
  EXPECT_TRUE(script().mLoginDialog->isShowing);
  EXPECT_EQ(text("Canvas/LoginDialog/message"), "Please type your first name first.");
  run->pressBack();
  // The server is gone.
  server.stop();
  logInAs("Dee");
  ASSERT_TRUE(runFramesUntil(engine, [&] { return engine.find("Canvas/HintToast")->activeSelf(); }));
  EXPECT_EQ(text("Canvas/HintToast/label").rfind("Login failed: ", 0), 0u);
  for (bool error : {false, true}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(text("Canvas/LoginButton/label"), "LOGIN");
    EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "YOU");
    EXPECT_EQ(text("Canvas/Balance/coinText"), "$900");
    EXPECT_EQ(picture(), stock);
    EXPECT_FALSE(login::SocialLogin::myInstance->isLoggedIn());
    // No network: the information dialog instead of the login.
    Constants::networkReachability().setOffline(true);
    tap("Canvas/LoginButton");
    run->runFor(0.4);
    EXPECT_TRUE(script().mResultDialog->isShowing);
    EXPECT_FALSE(script().mLoginDialog->isShowing);
    run->pressBack();
    Constants::networkReachability().setOffline(false);
  }
}

}  // namespace
}  // namespace rummy
