// What knowing the user costs: against a stand-in of the game server that counts what it is asked, a
// local login from the title screen makes two requests (the login, the server profile) and the table
// that starts after it none; a login kept from an earlier run makes two as well (the provider's "/me",
// the profile). The title and the table show the server's balance, all 64 bits of it; while the server
// cannot tell it, none is made up, and the table that starts asks again and plays the one that comes. A
// user the server does not know gets the welcome bonus once, however often the game starts before the
// server learns of it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "login/SocialLogin.h"
#include "login/UserSession.h"
#include "platform-services/LocalHttpServer.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Text.h"
#include "platform/headless/HeadlessRunner.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "support/PngBytes.h"
#include "table/GameManager.h"
#include "table/GameScene.h"
#include "webclient/FrameLoop.h"

namespace rummy {
namespace {

using platform::testing::LocalHttpServer;
using rummy::testing::runFramesUntil;

class UserSessionRequestsTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  platform::Engine engine;
  LocalHttpServer server{engine.io()};
  std::unique_ptr<platform::HeadlessRunner> run;

  void SetUp() override {
    Preferences::open(folder.path() / "config");
    Preferences::store().setText("chips", "5000");
    Preferences::store().save();
    Constants::SERVER_URL = server.url("/api/rummy_server.php");
    login::SocialLogin::mRunSettings = {};
    login::SocialLogin::mRunSettings.serverUrl = Constants::SERVER_URL;
    login::SocialLogin::mRunSettings.tokenFile = folder.path() / "config" / login::TOKEN_FILE_NAME;
    server.route("/auth/local/login", ok(R"({"id":"77","first_name":"Ada","access_token":"t0k3n"})"));
    server.route("/auth/local/me", ok(R"({"id":"77","first_name":"Ada"})"));
    server.route("/api/rummy_server.php",
                 ok(R"({"Profiles":{"player":[{"name":"Ada","avatarUrl":"","score":20000,"id":"77"}]}})"));
    const std::string png = rummy::testing::encodePng(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 90));
    for (std::string_view avatar : Constants::PROFILE_TO_AVATAR_MAP)
      server.route("/avatars/" + std::string(avatar) + ".png", ok(png));
    engine.scenes().registerScene(std::string(TitleScene::NAME), TitleScene::build);
    table::GameScene::registerWith(engine);
    run = std::make_unique<platform::HeadlessRunner>(engine);
  }
  void TearDown() override {
    run.reset();
    Preferences::close();
  }

  static LocalHttpServer::Reply ok(std::string body) { return {200, std::move(body), {}, false, false}; }
  // The requests for the user so far: its pictures are not counted.
  int userRequests() const {
    int count = 0;
    for (const LocalHttpServer::Request& request : server.requests())
      if (!request.target.starts_with("/avatars/")) ++count;
    return count;
  }
  std::string text(const char* path) { return engine.find(path)->getComponent<platform::Text>()->text; }
  void tap(const char* path) { run->tap(engine.find(path)->position().xy()); }
  // The login an earlier run kept for user 77.
  static void keepLogin() {
    const auto kept = login::SocialLogin::mRunSettings.tokenFile;
    std::ofstream(kept) << nlohmann::json{
        {"provider", "local"},
        {"server", login::originOf(Constants::SERVER_URL)},
        {"graph", login::DEFAULT_GRAPH_URL},
        {"id", "77"},
        {"token", "t0k3n"}}.dump();
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  }
  void logInAsAda() {
    tap("Canvas/LoginButton");
    run->runFor(0.4);
    engine.input().typeText("Ada");
    run->stepFrames(1);
    tap("Canvas/LoginDialog/ok");
  }
};

TEST_F(UserSessionRequestsTest, ALocalLoginCostsTwoRequestsAndTheTableNone) {
  engine.scenes().loadScene(TitleScene::NAME);
  run->runFor(0.5);
  EXPECT_EQ(userRequests(), 0) << "a guest asks nothing";
  logInAsAda();
  ASSERT_TRUE(runFramesUntil(engine, [&] { return text("Canvas/Balance/coinText") == "$20000"; }));
  run->runFor(1.0);
  EXPECT_EQ(userRequests(), 2);
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "Ada");

  SceneValues offline;
  engine.scenes().loadScene(std::string(table::GameScene::NAME), offline);
  run->runFor(3.0);
  table::GameManager* game = table::GameManager::mInstance;
  ASSERT_TRUE(game && game->localPlayer());
  EXPECT_EQ(game->localPlayer()->mChips, 20000) << "the table plays the server's balance";
  EXPECT_EQ(game->localPlayer()->mFacebookID, "77");
  EXPECT_EQ(userRequests(), 2) << "the table asks nothing about the user";
}

TEST_F(UserSessionRequestsTest, AKeptLoginCostsTwoRequestsAtTheNextStart) {
  server.route("/api/rummy_server.php",
               ok(R"({"Profiles":{"player":[{"name":"Ada","avatarUrl":"","score":5000000000,"id":"77"}]}})"));
  keepLogin();
  engine.scenes().loadScene(TitleScene::NAME);
  ASSERT_TRUE(runFramesUntil(engine, [&] { return text("Canvas/Balance/coinText") == "$5000000000"; }));
  run->runFor(1.0);
  EXPECT_EQ(userRequests(), 2);
  EXPECT_EQ(text("Canvas/LoginButton/label"), "LOGOUT");
  EXPECT_EQ(text("Canvas/LocalPlayerProfile/namebg/name"), "Ada");
  EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer t0k3n");
}

TEST_F(UserSessionRequestsTest, WhileTheServerCannotTellTheBalanceTheTablePlaysNoneOfIts) {
  server.route("/api/rummy_server.php", {503, "busy", {}, false, false});
  engine.scenes().loadScene(TitleScene::NAME);
  run->runFor(0.5);
  logInAsAda();
  const login::UserSession& user = *login::UserSession::myInstance;
  ASSERT_TRUE(runFramesUntil(engine, [&] { return user.profile() == login::UserSession::Profile::Failed; }));
  EXPECT_EQ(login::UserSession::playing(), nullptr);
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$5000") << "the device's balance, not a made-up one";
  EXPECT_EQ(userRequests(), 2);

  // The server is back when the table starts: the table asks once more and plays what came.
  server.route("/api/rummy_server.php",
               ok(R"({"Profiles":{"player":[{"name":"Ada","avatarUrl":"","score":20000,"id":"77"}]}})"));
  engine.scenes().loadScene(std::string(table::GameScene::NAME), SceneValues{});
  ASSERT_TRUE(runFramesUntil(engine, [&] {
    table::GameManager* game = table::GameManager::mInstance;
    return game && game->localPlayer() && game->localPlayer()->mChips == 20000;
  }));
  EXPECT_EQ(table::GameManager::mInstance->mRoundStartChips, 20000);
  EXPECT_EQ(table::GameManager::mInstance->localPlayer()->mFacebookID, "77");
  EXPECT_EQ(userRequests(), 3);
}

TEST_F(UserSessionRequestsTest, ANewUserGetsTheWelcomeBonusOnce) {
  server.route("/api/rummy_server.php", ok(R"({"Profiles":{"player":[]}})"));
  engine.scenes().loadScene(TitleScene::NAME);
  run->runFor(0.5);
  logInAsAda();
  ASSERT_TRUE(runFramesUntil(engine, [&] { return text("Canvas/Balance/coinText") == "$7000"; }));
  // A round won before the server heard of the user; then the game ends and starts again.
  login::UserSession::myInstance->setBalance(7250);
  login::UserSession::myInstance->object().destroyImmediate();
  login::SocialLogin::myInstance->object().destroyImmediate();
  keepLogin();
  engine.scenes().loadScene(TitleScene::NAME);
  ASSERT_TRUE(runFramesUntil(engine, [&] { return login::UserSession::playing() != nullptr; }));
  run->stepFrames(1);
  EXPECT_EQ(text("Canvas/Balance/coinText"), "$7250") << "no second bonus, and the round's chips kept";
  EXPECT_EQ(Preferences::store().getText("chips", ""), "5000") << "the guest's chips are untouched";
}

}  // namespace
}  // namespace rummy
