// The client against a real rummy-server process with a fresh data folder: the three commands as the
// title screen and the filled tables use them, and a profile write that needs its owner's token.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform-services/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "support/ServerProcess.h"
#include "webclient/FrameLoop.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy {
namespace {

using rummy::testing::runFramesUntil;

class ServerApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mFolder.path().empty());
    ASSERT_TRUE(mServer.error().empty()) << mServer.error();
    mApi = mServer.url("/api/rummy_server.php");
  }

  // The body a GET hands to its callback.
  std::string get(const std::string& url) {
    std::optional<std::string> body;
    mClient.GET(url, [&](const std::string& b) { body = b; });
    EXPECT_TRUE(runFramesUntil(mEngine, [&] { return body.has_value(); })) << url;
    return body.value_or("");
  }

  // What the POST wrote to stderr.
  std::string post(const platform::FormFields& form) {
    ::testing::internal::CaptureStderr();
    mClient.POST(mApi, form);
    bool settled = runFramesUntil(mEngine, [&] { return mClient.requestsInFlight() == 0; });
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(settled);
    return log;
  }

  // A new user of the server's own identity provider: its id and token.
  std::pair<std::string, std::string> logIn(const std::string& firstName) {
    platform::HttpClient http(mEngine.io());
    std::optional<platform::HttpResult> answer;
    http.post(mServer.url("/auth/local/login"), {{"first_name", firstName}},
              [&](platform::HttpResult result) { answer = std::move(result); });
    EXPECT_TRUE(runFramesUntil(mEngine, [&] { return answer.has_value(); }));
    if (!answer || !answer->ok()) return {};
    auto login = nlohmann::json::parse(answer->body);
    return {login.at("id").get<std::string>(), login.at("access_token").get<std::string>()};
  }

  std::vector<ServerProfile> profileOf(const std::string& id) {
    auto profiles = readProfileList(get(getPlayerUrl(mApi, id)));
    EXPECT_TRUE(profiles.has_value());
    return profiles.value_or(std::vector<ServerProfile>{});
  }

  platform::testing::TempFolder mFolder;
  rummy::testing::ServerProcess mServer{RUMMY_SERVER_BINARY,
                                        {"--data", mFolder.path().string(), "--threads", "2"},
                                        mFolder.path() / "server.log"};
  platform::Engine mEngine;
  WebClient& mClient = WebClient::ensureCreated(mEngine);
  std::string mApi;
};

TEST_F(ServerApi, RandomPlayersDressAFilledTableOutOfTheBox) {
  auto profiles = readProfileList(get(getRandomPlayersUrl(mApi, 1)));
  ASSERT_TRUE(profiles.has_value());
  ASSERT_GE(profiles->size(), 3u) << "a filled table needs three";
  EXPECT_LE(profiles->size(), 5u);
  std::set<std::string> ids;
  for (const auto& profile : *profiles) {
    EXPECT_FALSE(profile.name.empty());
    ids.insert(profile.id);
  }
  EXPECT_EQ(ids.size(), profiles->size()) << "distinct profiles";

  // The stock pictures come from the same server.
  const std::string& avatar = profiles->front().avatarUrl;
  ASSERT_FALSE(avatar.empty());
  EXPECT_EQ(get(avatar).substr(0, 4), "\x89PNG");
}

TEST_F(ServerApi, ProfileIsWrittenOnlyWithItsOwnersToken) {
  auto [id, token] = logIn("Ada");
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(profileOf(id).empty()) << "a new user is unknown to getPlayer";

  const auto form =
      setPlayerProfileForm("Ada & Co=1", id, "https://example.com/pic.png?size=400&v=2", 123456789012);
  std::string log = post(form);
  EXPECT_NE(log.find("WWW Error: "), std::string::npos) << "a write without a token is refused: " << log;
  EXPECT_TRUE(profileOf(id).empty()) << "and nothing is written";

  mClient.setAccessToken(token, mApi);
  log = post(form);
  EXPECT_EQ(log.find("WWW Error: "), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  auto stored = profileOf(id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0],
            (ServerProfile{"Ada & Co=1", "https://example.com/pic.png?size=400&v=2", 123456789012, id}));

  // The next upload of the balance updates the same profile.
  post(setPlayerProfileForm("Ada & Co=1", id, "", 80));
  stored = profileOf(id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].score, 80);
  EXPECT_EQ(stored[0].avatarUrl, "");
}

TEST_F(ServerApi, UnknownUserAndOddIdsGiveNoProfile) {
  EXPECT_TRUE(profileOf("10158000000000001").empty());
  // Appended as it is, "ID#x" would lose its tail as a fragment and fetch the profile of ID.
  auto known = readProfileList(get(getRandomPlayersUrl(mApi, 1)));
  ASSERT_TRUE(known && !known->empty());
  ASSERT_FALSE(profileOf(known->front().id).empty());
  auto answer = readProfileList(get(getPlayerUrl(mApi, known->front().id + "#x")));
  EXPECT_TRUE(!answer || answer->empty());
}

}  // namespace
}  // namespace rummy
