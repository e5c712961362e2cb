// Facebook's login for devices against a local stand-in of the graph endpoints: the code shown, polling
// at the interval given until approval, then the user's id; "slow down", refusal, expiry, a cancel and a
// missing registration change nothing. Also the settings that choose the provider.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "login/FacebookLogin.h"
#include "login/LoginTestSupport.h"
#include "login/SocialLogin.h"
#include "login/UserSession.h"
#include "platform-services/LocalHttpServer.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "profile/Constants.h"
#include "webclient/FrameLoop.h"

namespace rummy::login {
namespace {

using platform::testing::LocalHttpServer;
using rummy::testing::runFramesUntil;
using testing::RecordingPrompt;

// The status answer SetUp installs: although it is a 400, the login takes it as "not yet" and
// keeps polling, unlike the 400 answers in the refusal test, which end it.
const LocalHttpServer::Reply PENDING{
    400,
    R"({"error":{"message":"authorization pending","code":31,"error_subcode":1349174}})",
    {},
    false,
    false};

// Runs the real login against a local server, with time moved on by running frames. Member order
// matters: the server is built on the engine's io and the prompt lives on an object of the engine,
// so the engine must be declared before both and is destroyed after them.
class FacebookLoginTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  platform::Engine engine;
  LocalHttpServer graph{engine.io()};
  RecordingPrompt& prompt = engine.createObject("Title").addComponent<RecordingPrompt>();
  // Empty until the callback given to logIn stores the outcome, so having a value means the login
  // has ended.
  std::optional<LoginResult> result;

  // The defaults describe a login that stays pending: a poll every 5 seconds and a code that lasts
  // 420. A test that needs another answer routes the same path again, before start() or while the
  // login is running.
  void SetUp() override {
    graph.route("/device/login",
                {200,
                 R"({"code":"DEVICE-CODE","user_code":"ABCD-1234",)"
                 R"("verification_uri":"https://www.facebook.com/device","expires_in":420,"interval":5})",
                 {},
                 false,
                 false});
    graph.route("/device/login_status", PENDING);
    graph.route("/me", {200, R"({"id":"10001","first_name":"Zoe"})", {}, false, false});
    // The session asks the stand-in for the user's profile too; it knows none.
    Constants::SERVER_URL = graph.url("/api/rummy_server.php");
  }
  // Starts a login and returns while it is still going on; the tests then run frames to move it
  // forward. The callback captures the fixture and overwrites `result`, so a test that logs in
  // more than once must reset it in between.
  SocialLogin& start(std::string appId = "4242", std::string clientToken = "client-secret") {
    LoginSettings settings;
    settings.provider = FACEBOOK_PROVIDER;
    settings.graphUrl = graph.url("");
    settings.appId = std::move(appId);
    settings.clientToken = std::move(clientToken);
    settings.tokenFile = folder.path() / TOKEN_FILE_NAME;
    SocialLogin& login = SocialLogin::ensureCreated(engine, settings);
    login.init({});
    login.logIn(prompt, [this](LoginResult r) { result = std::move(r); });
    return login;
  }
  // Counts from the start of the test, over all logins made in it. The target must match exactly,
  // so the first request to /device/login is not counted.
  int statusPolls() const {
    int polls = 0;
    for (const auto& request : graph.requests()) polls += request.target == "/device/login_status" ? 1 : 0;
    return polls;
  }
  // Returns at once if an earlier login's result is still stored.
  bool waitForResult() {
    return runFramesUntil(engine, [&] { return result.has_value(); });
  }
};

TEST_F(FacebookLoginTest, PollsAtTheGivenIntervalUntilApproved) {
  SocialLogin& login = start();
  ASSERT_TRUE(runFramesUntil(engine, [&] { return !prompt.userCode.empty(); }));
  EXPECT_EQ(prompt.userCode, "ABCD-1234");
  EXPECT_EQ(prompt.address, "https://www.facebook.com/device");
  const auto& ask = graph.requests().front();
  // The app's own token is its id and client token joined by "|", which appears as %7C in the form
  // body.
  EXPECT_NE(ask.body.find("access_token=4242%7Cclient-secret"), std::string::npos) << ask.body;
  EXPECT_NE(ask.body.find("scope=user_friends"), std::string::npos);

  // Stops just short of the 5 second interval to show that no poll is sent early; the next checks
  // allow a tiny rounding error in the summed frame times.
  ASSERT_TRUE(runFramesUntil(engine, [&] { return engine.time().now() > 4.9; }));
  EXPECT_EQ(statusPolls(), 0);
  ASSERT_TRUE(runFramesUntil(engine, [&] { return statusPolls() == 1; }));
  EXPECT_GE(engine.time().now(), 5.0 - 1e-6);
  ASSERT_TRUE(runFramesUntil(engine, [&] { return statusPolls() == 2; }));
  EXPECT_GE(engine.time().now(), 10.0 - 1e-6);
  // The upper bound shows that the second poll follows one interval after the first, at about 10
  // seconds, and not later.
  EXPECT_LT(engine.time().now(), 10.5);
  EXPECT_FALSE(result.has_value());

  // Swapped in while the login is waiting, so the next poll, the third, receives the token.
  graph.route("/device/login_status",
              {200, R"({"access_token":"USER-TOKEN","expires_in":5183944})", {}, false, false});
  ASSERT_TRUE(waitForResult());
  EXPECT_TRUE(result->error.empty()) << result->error;
  EXPECT_TRUE(login.isLoggedIn());
  EXPECT_EQ(login.userId(), "10001");
  EXPECT_EQ(login.pictureUrl("?width=400&height=400"), graph.url("/10001/picture?width=400&height=400"));
  // One graph request names the user: its id and its first name.
  const auto me = std::find_if(graph.requests().begin(), graph.requests().end(),
                               [](const LocalHttpServer::Request& r) { return r.target.starts_with("/me"); });
  ASSERT_NE(me, graph.requests().end());
  EXPECT_EQ(me->target, "/me?fields=id,first_name");
  // The user's token travels in the header; the exact target compared above shows it is not in the
  // address.
  EXPECT_EQ(me->header("Authorization"), "Bearer USER-TOKEN");
  EXPECT_EQ(UserSession::myInstance->name(), "Zoe");
}

TEST_F(FacebookLoginTest, RefusalExpiryAndCancelEndTheLoginWithNothingChanged) {
  // `cancel` tells the test to cancel the login itself, `cancelled` is what the result must then
  // report.
  struct Case {
    const char* name;
    LocalHttpServer::Reply status;
    bool cancel;
    bool cancelled;
  } cases[] = {
      {"expired code",
       {400, R"({"error":{"message":"expired","error_subcode":1349152}})", {}, false, false},
       false,
       false},
      {"refused",
       {400, R"({"error":{"message":"The user denied the request","code":190}})", {}, false, false},
       false,
       false},
      {"service down", {500, "oops", {}, false, false}, false, false},
      {"cancelled", PENDING, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    result.reset();
    graph.route("/device/login_status", c.status);
    SocialLogin& login = start();
    // Waiting for the code makes sure the cancel lands in the middle of a login, after the prompt
    // has been shown.
    ASSERT_TRUE(runFramesUntil(engine, [&] { return !prompt.userCode.empty(); }));
    if (c.cancel) login.cancelLogIn();
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(result->cancelled, c.cancelled);
    // A cancel carries no error text, while each of the other endings must give one.
    EXPECT_EQ(result->error.empty(), c.cancelled);
    EXPECT_FALSE(login.isLoggedIn());
    EXPECT_FALSE(login.loggingIn());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / TOKEN_FILE_NAME));
    // The prompt is shared by all cases; with the old code left in it, the next case's wait would
    // end before its own code arrived.
    prompt.userCode.clear();
  }
  EXPECT_EQ(result->error, "");
}

// With a lifetime of 12 seconds and an interval of 5, polls go out at about 5 and 10; the next
// would be due at 15, after the code has run out, so exactly two are expected.
TEST_F(FacebookLoginTest, ACodeThatOutlivesItsLifetimeEndsTheLogin) {
  graph.route("/device/login", {200,
                                R"({"code":"C","user_code":"U","verification_uri":"https://x.test/device",)"
                                R"("expires_in":12,"interval":5})",
                                {},
                                false,
                                false});
  start();
  ASSERT_TRUE(waitForResult());
  EXPECT_NE(result->error.find("expired"), std::string::npos) << result->error;
  EXPECT_GE(engine.time().now(), 12.0);
  EXPECT_EQ(statusPolls(), 2);
}

TEST_F(FacebookLoginTest, SlowDownStretchesTheInterval) {
  graph.route("/device/login_status",
              {400, R"({"error":{"message":"slow down","error_subcode":1349172}})", {}, false, false});
  start();
  ASSERT_TRUE(runFramesUntil(engine, [&] { return statusPolls() == 1; }));
  // Measured from the first poll, because its answer is what lengthens the wait before the second.
  const double first = engine.time().now();
  ASSERT_TRUE(runFramesUntil(engine, [&] { return statusPolls() == 2; }));
  EXPECT_NEAR(engine.time().now() - first, 5 + FacebookLogin::SLOW_DOWN_SECONDS, 0.2);
}

// The empty request list shows that the login gives up before contacting the server.
TEST_F(FacebookLoginTest, WithoutAnAppRegistrationTheLoginFailsAtOnce) {
  start("", "");
  ASSERT_TRUE(waitForResult());
  EXPECT_NE(result->error.find("not set up"), std::string::npos);
  EXPECT_TRUE(graph.requests().empty());
}

TEST(LoginSettings, FlagsThenEnvironmentThenDefaults) {
  // Static so that the lambda can use it without a capture. The lookup returns pointers into the
  // map's strings, so the map may only change between calls.
  static std::map<std::string, std::string> environment;
  auto lookup = [](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  environment = {};
  auto plain = resolveLoginSettings({}, "http://127.0.0.1:8080/api/rummy_server.php", "/cfg", lookup);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.settings.provider, "local");
  EXPECT_EQ(plain.settings.graphUrl, "https://graph.facebook.com");
  EXPECT_EQ(plain.settings.tokenFile, std::filesystem::path("/cfg") / TOKEN_FILE_NAME);

  environment = {{"RUMMY_LOGIN", "facebook"},
                 {"RUMMY_GRAPH_URL", "https://graph.example.com/v19.0/"},
                 {"RUMMY_FACEBOOK_APP_ID", "123"},
                 {"RUMMY_FACEBOOK_CLIENT_TOKEN", "secret"}};
  auto fromEnvironment = resolveLoginSettings({}, "", "/cfg", lookup);
  ASSERT_TRUE(fromEnvironment.ok());
  EXPECT_EQ(fromEnvironment.settings.provider, "facebook");
  // The trailing slash of the configured address is dropped.
  EXPECT_EQ(fromEnvironment.settings.graphUrl, "https://graph.example.com/v19.0");
  EXPECT_EQ(fromEnvironment.settings.appId, "123");
  EXPECT_EQ(fromEnvironment.settings.clientToken, "secret");

  // The environment from the step above is still set, so "local" has to beat "facebook" and "77"
  // has to beat "123".
  auto flagsWin =
      resolveLoginSettings({std::string("local"), std::nullopt, std::string("77")}, "", "/cfg", lookup);
  EXPECT_EQ(flagsWin.settings.provider, "local");
  EXPECT_EQ(flagsWin.settings.appId, "77");

  // One bad value each: an unknown provider, a scheme that is not HTTP, an address with a query,
  // and an app id that is not all digits.
  const LoginFlags refused[] = {{std::string("twitter"), std::nullopt, std::nullopt},
                                {std::nullopt, std::string("ftp://graph"), std::nullopt},
                                {std::nullopt, std::string("https://graph.test/?x=1"), std::nullopt},
                                {std::nullopt, std::nullopt, std::string("12a")}};
  for (const LoginFlags& flags : refused) {
    auto bad = resolveLoginSettings(flags, "", "/cfg", lookup);
    EXPECT_FALSE(bad.ok());
    // The environment still holds the client token "secret", which must not leak into an error
    // message.
    EXPECT_EQ(bad.error.find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace rummy::login
