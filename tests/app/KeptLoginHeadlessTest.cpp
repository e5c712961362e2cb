// A headless run with a kept login plays as that user, as the window does: against a real rummy-server,
// a user logged in through the server's API with 20,000 chips there and a device that keeps 5,000 plays
// one round that settles from 20,000, and the result is the server's balance afterwards; the device's
// chips stay the guest's.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform-services/TempFolder.h"
#include "platform/store/SettingsStore.h"
#include "server-api/ApiCalls.h"
#include "support/ServerProcess.h"

namespace {

using rummy::api::testing::API;
using rummy::api::testing::LoopbackClient;
using rummy::api::testing::players;
using rummy::api::testing::saveForm;
using rummy::testing::ServerProcess;

constexpr std::int64_t SERVER_BALANCE = 20000;

// The local seat's change in the round line "round 1  winner: W  points: A 0, B 12, ...  chips: N": the
// winner gains the others' points, a loser loses its own.
std::int64_t expectedChange(const std::string& line) {
  std::smatch parts;
  if (!std::regex_search(line, parts, std::regex("winner: (.+)  points: (.+)  chips: "))) {
    ADD_FAILURE() << "no round line: " << line;
    return 0;
  }
  const std::string winner = parts[1];
  const std::string points = parts[2];
  std::int64_t mine = 0, others = 0;
  const std::regex entry("(?:^|, )([^,]+) (-?\\d+)");
  for (auto it = std::sregex_iterator(points.begin(), points.end(), entry); it != std::sregex_iterator();
       ++it) {
    const std::int64_t value = std::stoll((*it)[2]);
    ((*it)[1] == "You" ? mine : others) += value;
  }
  return winner == "You" ? others : -mine;
}

TEST(KeptLoginHeadless, ARoundSettlesFromTheServersBalanceAndUploadsIt) {
  rummy::platform::testing::TempFolder folder;
  ServerProcess server(RUMMY_SERVER_BINARY, {"--data", (folder.path() / "data").string(), "--threads", "2"},
                       folder.path() / "server.log");
  ASSERT_TRUE(server.error().empty()) << server.error();
  LoopbackClient api(server.port());
  const rummy::api::testing::Login user = rummy::api::testing::login(api, "Ada");
  ASSERT_FALSE(user.token.empty());
  ASSERT_EQ(rummy::api::testing::status(
                api.post(API, saveForm(user.id, "Ada", "", std::to_string(SERVER_BALANCE), user.token))),
            200);

  // The login kept where the game keeps it, as a login in the window would have left it; the device's
  // own balance differs from the server's.
  const auto config = folder.path() / "config";
  std::filesystem::create_directories(config);
  const auto kept = config / "login-token.json";
  std::ofstream(kept) << nlohmann::json{
      {"provider", "local"},
      {"server", server.url("")},
      {"graph", "https://graph.facebook.com"},
      {"id", user.id},
      {"token", user.token}}.dump();
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  {
    rummy::platform::SettingsStore device(config);
    device.setText("chips", "5000");
    ASSERT_TRUE(device.save());
  }
  const auto [code, output] =
      ServerProcess::runProgramToExit(RUMMY_BINARY,
                                      {"--headless", "--rounds", "1", "--seed", "7", "--ads", "off",
                                       "--config-dir", config.string(), "--server-url", server.url("/")},
                                      folder.path() / "rummy.out", {}, std::chrono::seconds(60), false);
  ASSERT_EQ(code, 0) << output;

  std::smatch round;
  ASSERT_TRUE(std::regex_search(output, round, std::regex("round 1  [^\\n]*chips: (-?\\d+)"))) << output;
  const std::int64_t chips = std::stoll(round[1]);
  EXPECT_EQ(chips - SERVER_BALANCE, expectedChange(round[0])) << round[0];
  EXPECT_NE(chips, SERVER_BALANCE);

  // The settlement reached the server under the user's id.
  const auto stored = players(api.get(API + "?command=getPlayer&id=" + user.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].value("score", std::int64_t{0}), chips);
  EXPECT_EQ(stored[0].value("name", ""), "Ada");
  EXPECT_EQ(rummy::platform::SettingsStore(config).getText("chips", ""), "5000");
}

}  // namespace
