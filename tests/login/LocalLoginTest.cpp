// The local login against a real rummy-server: success with the token kept in a 0600 file that a restart
// reads and a logout removes, the graph request and the picture address, the token handed to the game
// server client and never logged; errors, cancels and refused tokens change nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "login/LoginTestSupport.h"
#include "login/SocialLogin.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "profile/Constants.h"
#include "profile/Preferences.h"
#include "support/ServerProcess.h"
#include "webclient/FrameLoop.h"
#include "webclient/WebClient.h"

namespace rummy::login {
namespace {

using rummy::testing::runFramesUntil;
using testing::RecordingPrompt;

class LocalLoginTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  rummy::testing::ServerProcess server{RUMMY_SERVER_BINARY,
                                       {"--data", (folder.path() / "data").string(), "--threads", "2"},
                                       folder.path() / "server.log"};
  std::unique_ptr<platform::Engine> engine;
  RecordingPrompt* prompt = nullptr;

  void SetUp() override {
    ASSERT_TRUE(server.error().empty()) << server.error();
    // The session asks this server for the user's profile; a new user's balance starts from the
    // device's.
    Constants::SERVER_URL = settings().serverUrl;
    Preferences::open(folder.path() / "config");
    restart();
  }
  void TearDown() override {
    engine.reset();
    Preferences::close();
  }
  LoginSettings settings() const {
    LoginSettings s;
    s.serverUrl = server.url("/api/rummy_server.php");
    s.tokenFile = folder.path() / "config" / TOKEN_FILE_NAME;
    return s;
  }
  // A new run of the game: a new engine and a login that starts from the kept file.
  SocialLogin& restart(const LoginSettings& use) {
    prompt = nullptr;
    engine.reset();
    engine = std::make_unique<platform::Engine>();
    prompt = &engine->createObject("Title").addComponent<RecordingPrompt>();
    SocialLogin& login = SocialLogin::ensureCreated(*engine, use);
    bool ready = false;
    login.init([&] { ready = true; });
    EXPECT_TRUE(runFramesUntil(*engine, [&] { return ready; }));
    return login;
  }
  SocialLogin& restart() { return restart(settings()); }
  SocialLogin& login() { return *SocialLogin::myInstance; }

  // Logs in with `name`; the result.
  LoginResult logInAs(const std::string& name) {
    std::optional<LoginResult> result;
    login().logIn(*prompt, [&](LoginResult r) { result = std::move(r); });
    EXPECT_TRUE(static_cast<bool>(prompt->submit));
    if (prompt->submit) prompt->submit(name);
    EXPECT_TRUE(runFramesUntil(*engine, [&] { return result.has_value(); }));
    return result.value_or(LoginResult{"no answer", false, {}});
  }
  GraphResult me() {
    std::optional<GraphResult> result;
    login().graphRequestMe(*prompt, [&](GraphResult r) { result = std::move(r); });
    EXPECT_TRUE(runFramesUntil(*engine, [&] { return result.has_value(); }));
    return result.value_or(GraphResult{"no answer", {}});
  }
};

TEST_F(LocalLoginTest, ALoginIsKeptPrivatelyAcrossARestartUntilLogout) {
  ::testing::internal::CaptureStderr();
  LoginResult result = logInAs("Ada");
  ASSERT_TRUE(result.error.empty()) << result.error;
  EXPECT_FALSE(result.cancelled);
  EXPECT_FALSE(result.rawResult.empty());
  EXPECT_TRUE(login().isLoggedIn());
  EXPECT_EQ(prompt->closes, 1);
  const std::string id = login().userId();
  ASSERT_FALSE(id.empty());

  GraphResult graph = me();
  ASSERT_TRUE(graph.error.empty()) << graph.error;
  EXPECT_EQ(nlohmann::json::parse(graph.rawResult).at("first_name"), "Ada");

  // The picture is one of the server's own, and it downloads.
  const std::string picture = login().pictureUrl("?width=400&height=400");
  EXPECT_EQ(picture.rfind(server.url("/avatars/"), 0), 0u) << picture;
  std::optional<platform::HttpResult> png;
  platform::HttpClient http(engine->io());
  http.get(picture, [&](platform::HttpResult r) { png = std::move(r); });
  ASSERT_TRUE(runFramesUntil(*engine, [&] { return png.has_value(); }));
  EXPECT_EQ(png->body.substr(0, 4), "\x89PNG");
  EXPECT_TRUE(WebClient::myInstance->hasAccessToken());

  // Kept in a file only the user can read; the token is in no log.
  const auto file = settings().tokenFile;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(file);
  const std::string token = nlohmann::json::parse(in).at("token").get<std::string>();
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find(token), std::string::npos);
  EXPECT_EQ(server.log().find(token), std::string::npos);

  // The next start is logged in as the same user; another server's login is not this one.
  EXPECT_TRUE(restart().isLoggedIn());
  EXPECT_EQ(login().userId(), id);
  EXPECT_TRUE(me().error.empty());
  LoginSettings elsewhere = settings();
  elsewhere.serverUrl = "http://127.0.0.2:9/api/rummy_server.php";
  EXPECT_FALSE(restart(elsewhere).isLoggedIn());

  restart().logOut();
  EXPECT_FALSE(login().isLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(WebClient::myInstance->hasAccessToken());
  EXPECT_FALSE(restart().isLoggedIn());
}

TEST_F(LocalLoginTest, ErrorsAndCancelsLeaveTheUserLoggedOut) {
  // Refused by the server: the reason comes back as the error.
  LoginResult tooLong = logInAs(std::string(300, 'x'));
  EXPECT_FALSE(tooLong.error.empty());
  EXPECT_FALSE(login().isLoggedIn());

  // Cancelled before and after the name was sent; the late answer is dropped.
  for (bool sendFirst : {false, true}) {
    SCOPED_TRACE(sendFirst);
    std::optional<LoginResult> result;
    login().logIn(*prompt, [&](LoginResult r) { result = std::move(r); });
    if (sendFirst) prompt->submit("Bea");
    login().cancelLogIn();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cancelled);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    runFramesUntil(*engine, [&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(login().isLoggedIn());
  }

  // No server at all.
  LoginSettings gone = settings();
  gone.serverUrl = "http://127.0.0.1:9/api/rummy_server.php";
  restart(gone);
  LoginResult unreachable = logInAs("Cy");
  EXPECT_FALSE(unreachable.error.empty());
  EXPECT_FALSE(login().isLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(settings().tokenFile));
}

TEST_F(LocalLoginTest, KeptTokensThatCannotBeTrustedAreNotUsed) {
  const auto file = settings().tokenFile;
  std::filesystem::create_directories(file.parent_path());
  auto keep = [&](const std::string& token, mode_t mode) {
    std::ofstream(file) << nlohmann::json{
        {"provider", "local"},
        {"server", originOf(settings().serverUrl)},
        {"graph", DEFAULT_GRAPH_URL},
        {"id", "17"},
        {"token", token}}.dump();
    ::chmod(file.c_str(), mode);
  };
  // Readable by others: ignored.
  keep("whatever", 0644);
  EXPECT_FALSE(restart().isLoggedIn());
  // Private but unknown to the server: the first graph request fails and logs the user out.
  keep("not-a-token", 0600);
  ASSERT_TRUE(restart().isLoggedIn());
  EXPECT_FALSE(me().error.empty());
  EXPECT_FALSE(login().isLoggedIn());
  EXPECT_FALSE(std::filesystem::exists(file));
  // Not JSON at all.
  std::ofstream(file) << "garbage";
  ::chmod(file.c_str(), 0600);
  EXPECT_FALSE(restart().isLoggedIn());
}

}  // namespace
}  // namespace rummy::login
