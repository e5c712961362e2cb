// Whole rummy-server processes on a free loopback port with a real SQLite file in a temp folder.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>

#include "ApiCalls.h"
#include "LoopbackClient.h"
#include "api/FormFields.h"
#include "platform-services/TempFolder.h"
#include "support/ServerProcess.h"

namespace rummy::api {
namespace {

using platform::testing::TempFolder;
using rummy::testing::ServerProcess;
using namespace testing;
using server::HttpMethod;

class ServerProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<ServerProcess> start(std::vector<std::string> arguments = {},
                                       std::vector<std::string> environment = {}) {
    std::vector<std::string> all{"--data", data().string()};
    all.insert(all.end(), WITHOUT_RATE_LIMITS.begin(), WITHOUT_RATE_LIMITS.end());
    if (std::find(arguments.begin(), arguments.end(), "--threads") == arguments.end())
      arguments.insert(arguments.end(), {"--threads", "2"});
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto server = std::make_unique<ServerProcess>(
        RUMMY_SERVER_BINARY, all, mFolder.path() / ("server" + std::to_string(++mStarts) + ".log"),
        environment);
    EXPECT_TRUE(server->error().empty()) << server->error();
    return server;
  }
  std::filesystem::path data() const { return mFolder.path() / "data"; }
  TempFolder mFolder;
  int mStarts = 0;  // each process logs to its own file, so a restart never reads the old port
};

TEST_F(ServerProcessTest, DefaultsServeTheThreeCommandsFromAFreshDataFolder) {
  auto server = start();
  LoopbackClient client(server->port());
  EXPECT_TRUE(std::filesystem::exists(data() / "profiles.sqlite"));

  auto random = client.get(API + "?command=getRandomPlayers&id=1");
  ASSERT_EQ(status(random), 200);
  auto list = players(random);
  ASSERT_EQ(list.size(), 5u) << random->body;
  for (const auto& player : list) {
    std::string avatar = player["avatarUrl"];
    std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    ASSERT_TRUE(avatar.starts_with(base + "/avatars/")) << avatar;
    auto picture = client.get(avatar.substr(base.size()) + "?width=400&height=400");
    ASSERT_EQ(status(picture), 200);
    EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  }

  // A forged Host header changes nothing in the addresses handed to other players.
  auto forged =
      client.send(HttpMethod::Get, API + "?command=getRandomPlayers&id=1", {}, "Host: evil.example");
  ASSERT_EQ(status(forged), 200);
  for (const auto& player : players(forged))
    EXPECT_TRUE(player["avatarUrl"].get<std::string>().starts_with(
        "http://127.0.0.1:" + std::to_string(server->port()) + "/"))
        << player;

  auto ann = login(client, "Ann");
  ASSERT_FALSE(ann.token.empty());
  EXPECT_TRUE(players(client.get(API + "?command=getPlayer&id=" + ann.id)).empty()) << "unknown until saved";
  auto saved =
      client.post(API, saveForm(ann.id, "Ann", "https://graph.facebook.com/7/picture", "9223372", ann.token));
  ASSERT_EQ(status(saved), 200) << (saved ? saved->body : "");
  EXPECT_EQ(players(client.get(API + "?command=getPlayer&id=" + ann.id)),
            nlohmann::json::parse(R"([{"name":"Ann","avatarUrl":"https://graph.facebook.com/7/picture",)"
                                  R"("score":9223372,"id":")" +
                                  ann.id + "\"}]"));
  auto me =
      json(client.get("/auth/local/me?fields=first_name&access_token=" + FormFields::encode(ann.token)));
  EXPECT_EQ(me["id"], ann.id);
  EXPECT_EQ(me["first_name"], "Ann");
  EXPECT_EQ(status(client.get("/healthz")), 200);
  auto metrics = client.get("/metrics");
  ASSERT_EQ(status(metrics), 200);
  EXPECT_NE(metrics->body.find("rummy_store_writes_total"), std::string::npos);
  EXPECT_EQ(server->stop(), 0) << server->log();
  EXPECT_EQ(server->log().find(ann.token), std::string::npos) << "tokens are never logged";
}

TEST_F(ServerProcessTest, RefusesForeignForgedAndMalformedWritesAndKeepsServing) {
  auto server = start({"--no-seed"});
  LoopbackClient client(server->port());
  EXPECT_EQ(players(client.get(API + "?command=getRandomPlayers&id=1")), nlohmann::json::array());
  EXPECT_EQ(players(client.get(API + "?command=getPlayer&id=404")), nlohmann::json::array());

  auto ann = login(client, "Ann");
  auto bob = login(client, "Bob");
  ASSERT_EQ(status(client.post(API, saveForm(ann.id, "Ann", "", "100", ann.token))), 200);
  for (const auto& token : {std::string(), std::string("forged-token"), bob.token})
    EXPECT_EQ(status(client.post(API, saveForm(ann.id, "Eve", "", "1", token))), 403) << token;
  for (const auto& form :
       {saveForm(ann.id + "'--", "Eve", "", "1", ann.token), saveForm(ann.id, "Eve\x01", "", "1", ann.token),
        saveForm(ann.id, std::string(65, 'E'), "", "1", ann.token),
        saveForm(ann.id, "Eve", "vbscript:x", "1", ann.token),
        saveForm(ann.id, "Eve", "", "99999999999999999999", ann.token),
        saveForm(ann.id, "Eve", "", "1", ann.token) + "&pad=" + std::string(10000, 'p')})
    EXPECT_GE(status(client.post(API, form)), 400) << form.substr(0, 120);
  auto stored = players(client.get(API + "?command=getPlayer&id=" + ann.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["name"], "Ann");
  EXPECT_EQ(stored[0]["score"], 100);

  // Requests the listener cannot even parse, or that exceed its size limit, are refused too.
  EXPECT_NE(client.raw("GARBAGE \x01\x02 nonsense\r\n\r\n").find("400"), std::string::npos);
  EXPECT_NE(
      client.raw("POST " + API + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n").find(" 413 "),
      std::string::npos);
  EXPECT_EQ(status(client.get(API + "?command=getPlayer&id=" + ann.id)), 200) << "still serving";
}

TEST_F(ServerProcessTest, ConcurrentWritersAllLandDurably) {
  auto server = start({"--threads", "4"});
  constexpr int WRITERS = 16;
  constexpr int WRITES = 25;
  std::vector<Login> users;
  {
    LoopbackClient client(server->port());
    for (int i = 0; i < WRITERS; ++i) users.push_back(login(client, "W" + std::to_string(i)));
  }
  std::atomic<int> accepted{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < WRITERS; ++w)
    writers.emplace_back([&, w] {
      LoopbackClient client(server->port());
      for (int i = 1; i <= WRITES; ++i)
        accepted += status(client.post(
                        API, saveForm(users[w].id, "W", "", std::to_string(i), users[w].token))) == 200;
    });
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(accepted.load(), WRITERS * WRITES);
  server->stop();
  server = start({"--threads", "4"});
  LoopbackClient client(server->port());
  for (const auto& user : users)
    EXPECT_EQ(players(client.get(API + "?command=getPlayer&id=" + user.id))[0]["score"], WRITES);
}

TEST_F(ServerProcessTest, AKillDuringABurstLosesNoAcknowledgedWrite) {
  constexpr int WRITERS = 24;
  auto server = start({"--threads", "4", "--no-seed"});
  std::vector<Login> users;
  {
    LoopbackClient client(server->port());
    for (int i = 0; i < WRITERS; ++i) users.push_back(login(client, "K" + std::to_string(i)));
  }
  const auto acknowledged = writeUntilKilled(server->port(), users, [&] { server->kill(); });

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data() / "profiles.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  server = start({"--threads", "4", "--no-seed"});
  LoopbackClient client(server->port());
  expectNoAcknowledgedWriteLost(client, users, acknowledged);
}

TEST_F(ServerProcessTest, RefusesAStoreThatLostItsDataOrCannotBeWrittenAndSaysWhy) {
  std::filesystem::create_directories(data());
  std::ofstream(data() / "profiles.sqlite").flush();
  auto [code, log] = ServerProcess::runToExit(RUMMY_SERVER_BINARY, {"--data", data().string()},
                                              mFolder.path() / "empty.log");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(log.find("holds no data"), std::string::npos) << log;
  EXPECT_NE(log.find("--init-store"), std::string::npos) << log;
  EXPECT_EQ(std::filesystem::file_size(data() / "profiles.sqlite"), 0u)
      << "the file is left for the operator";

  auto server = start({"--init-store"});
  LoopbackClient client(server->port());
  EXPECT_EQ(players(client.get(API + "?command=getRandomPlayers&id=1")).size(), 5u) << "set up and seeded";
  server->stop();

  // A folder that not even root may write in.
  std::tie(code, log) = ServerProcess::runToExit(RUMMY_SERVER_BINARY, {"--data", "/proc/self"},
                                                 mFolder.path() / "readonly.log");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(log.find("folder /proc/self of the profile store cannot be written"), std::string::npos) << log;
}

TEST_F(ServerProcessTest, SettingsComeFromTheEnvironmentToo) {
  // Without the fixture's flags: the environment alone sets the store and the limit.
  auto server = std::make_unique<ServerProcess>(
      RUMMY_SERVER_BINARY, std::vector<std::string>{"--data", data().string()}, mFolder.path() / "server.log",
      std::vector<std::string>{"RUMMY_NO_SEED=1", "RUMMY_API_RATE_LIMIT=1", "RUMMY_API_RATE_BURST=2"});
  ASSERT_TRUE(server->error().empty()) << server->error();
  LoopbackClient client(server->port());
  EXPECT_EQ(players(client.get(API + "?command=getRandomPlayers&id=1")), nlohmann::json::array());
  EXPECT_EQ(status(client.get(API + "?command=getPlayer&id=1")), 200);
  auto limited = client.get(API + "?command=getPlayer&id=1");
  EXPECT_EQ(status(limited), 429);

  struct Refused {
    std::vector<std::string> arguments, environment;
    std::string message;
  };
  for (const auto& bad : {Refused{{"--db", "postgresql://rummy:topsecret-value@127.0.0.1:1/rummy"},
                                  {},
                                  "cannot connect to postgres://rummy@127.0.0.1:1/rummy"},
                          Refused{{"--auth-provider", "facebook"}, {}, "RUMMY_FACEBOOK_APP_ID"},
                          Refused{{"--auth-provider", "nobody"}, {}, "auth-provider"},
                          Refused{{},
                                  {"RUMMY_FACEBOOK_APP_ID=1", "RUMMY_FACEBOOK_APP_SECRET=topsecret-value",
                                   "RUMMY_AUTH_PROVIDER=facebook", "RUMMY_FACEBOOK_BASE_URL=gopher://x"},
                                  "http"}}) {
    std::vector<std::string> arguments{"--data", (mFolder.path() / "other").string()};
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    auto [code, log] = ServerProcess::runToExit(RUMMY_SERVER_BINARY, arguments,
                                                mFolder.path() / "refused.log", bad.environment);
    EXPECT_NE(code, 0) << log;
    EXPECT_NE(log.find(bad.message), std::string::npos) << log;
    EXPECT_EQ(log.find("topsecret-value"), std::string::npos) << "secrets are never logged";
  }
}

}  // namespace
}  // namespace rummy::api
