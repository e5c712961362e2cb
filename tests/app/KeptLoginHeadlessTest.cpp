// A headless run with a kept login plays as that user, as the window does: against a real rummy-server,
// a user logged in through the server's API with 20,000 chips there and a device that keeps 5,000 plays
// one round that settles from 20,000, and the result is the server's balance afterwards; the device's
// chips stay the guest's.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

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

// The text of `line` between `from` and `to` (to its end when `to` is empty), or nothing.
std::optional<std::string> between(const std::string& line, const std::string& from, const std::string& to) {
  const auto begin = line.find(from);
  if (begin == std::string::npos) return std::nullopt;
  const auto first = begin + from.size();
  const auto last = to.empty() ? line.size() : line.find(to, first);
  if (last == std::string::npos) return std::nullopt;
  return line.substr(first, last - first);
}

// The local seat's change in the round line "round 1  winner: W  points: A 0, B 12, ...  chips: N": the
// winner gains the others' points, a loser loses its own.
std::int64_t expectedChange(const std::string& line) {
  const auto winner = between(line, "winner: ", "  points: ");
  const auto points = between(line, "  points: ", "  chips: ");
  if (!winner || !points) {
    ADD_FAILURE() << "no round line: " << line;
    return 0;
  }
  std::int64_t mine = 0, others = 0;
  std::istringstream entries(*points);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const auto space = entry.rfind(' ');
    const std::string name = entry.substr(entry.find_first_not_of(' '), space - entry.find_first_not_of(' '));
    (name == "You" ? mine : others) += std::stoll(entry.substr(space + 1));
  }
  return *winner == "You" ? others : -mine;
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

  const auto round = between(output, "round 1  ", "\n");
  ASSERT_TRUE(round) << output;
  const auto chipsText = between(*round, "  chips: ", "");
  ASSERT_TRUE(chipsText) << *round;
  const std::int64_t chips = std::stoll(*chipsText);
  EXPECT_EQ(chips - SERVER_BALANCE, expectedChange(*round)) << *round;
  EXPECT_NE(chips, SERVER_BALANCE);

  // The settlement reached the server under the user's id.
  const auto stored = players(api.get(API + "?command=getPlayer&id=" + user.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].value("score", std::int64_t{0}), chips);
  EXPECT_EQ(stored[0].value("name", ""), "Ada");
  EXPECT_EQ(rummy::platform::SettingsStore(config).getText("chips", ""), "5000");
}

}  // namespace
