#pragma once
// The profile API as a client calls it, for tests of whole rummy-server processes: the commands, the local
// login, and a burst of writes cut short by a killed server.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"
#include "api/FormFields.h"

namespace rummy::api::testing {

inline const std::string API = "/api/rummy_server.php";

// rummy-server flags for tests that send more than a player would.
inline const std::vector<std::string> WITHOUT_RATE_LIMITS{
    "--api-rate-limit", "0", "--api-write-rate-limit", "0", "--api-user-write-rate-limit", "0"};

inline nlohmann::json json(const std::optional<LoopbackClient::Response>& response) {
  return response ? nlohmann::json::parse(response->body, nullptr, false) : nlohmann::json();
}
inline nlohmann::json players(const std::optional<LoopbackClient::Response>& response) {
  return json(response)["Profiles"]["player"];
}
inline int status(const std::optional<LoopbackClient::Response>& response) {
  return response ? static_cast<int>(response->status) : 0;
}

inline std::string saveForm(const std::string& id, const std::string& name, const std::string& avatarUrl,
                            const std::string& score, const std::string& token) {
  std::string form = "command=setPlayerProfile&name=" + FormFields::encode(name) +
                     "&id=" + FormFields::encode(id) + "&avatarUrl=" + FormFields::encode(avatarUrl) +
                     "&score=" + FormFields::encode(score);
  if (!token.empty()) form += "&access_token=" + FormFields::encode(token);
  return form;
}

struct Login {
  std::string id, token;
};

inline Login login(LoopbackClient& client, const std::string& name) {
  auto body = json(client.post("/auth/local/login", "first_name=" + FormFields::encode(name)));
  return {body.value("id", ""), body.value("access_token", "")};
}

// One writer per user raises the user's score one by one through the server on `port`; a write counts once
// its 200 arrived. `kill` runs in the thick of it, once a few writes per writer went through (whatever the
// machine's speed). Returns each user's last acknowledged score.
inline std::vector<int> writeUntilKilled(unsigned short port, const std::vector<Login>& users,
                                         const std::function<void()>& kill) {
  std::vector<int> acknowledged(users.size(), 0);
  std::atomic<bool> killed{false};
  std::atomic<int> acknowledgedTotal{0};
  std::vector<std::thread> writers;
  for (std::size_t w = 0; w < users.size(); ++w)
    writers.emplace_back([&, w] {
      LoopbackClient client(port);
      for (int score = 1; score < 100000 && !killed; ++score) {
        if (status(client.post(API, saveForm(users[w].id, "K", "", std::to_string(score), users[w].token))) !=
            200)
          break;
        acknowledged[w] = score;
        ++acknowledgedTotal;
      }
    });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (acknowledgedTotal < 4 * static_cast<int>(users.size()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill();
  killed = true;
  for (auto& writer : writers) writer.join();
  return acknowledged;
}

// Every acknowledged score is stored, read through `client`; the write in flight at the kill may have
// landed without its answer, nothing older may be missing.
inline void expectNoAcknowledgedWriteLost(LoopbackClient& client, const std::vector<Login>& users,
                                          const std::vector<int>& acknowledged) {
  int total = 0;
  for (std::size_t w = 0; w < users.size(); ++w) {
    total += acknowledged[w];
    if (acknowledged[w] == 0) continue;
    auto found = players(client.get(API + "?command=getPlayer&id=" + users[w].id));
    ASSERT_EQ(found.size(), 1u) << "writer " << w;
    int stored = found[0]["score"];
    EXPECT_GE(stored, acknowledged[w]) << "writer " << w;
    EXPECT_LE(stored, acknowledged[w] + 1) << "writer " << w;
  }
  EXPECT_GT(total, static_cast<int>(users.size())) << "the burst was under way when the server died";
}

}  // namespace rummy::api::testing
