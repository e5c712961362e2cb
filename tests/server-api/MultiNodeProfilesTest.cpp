// Two rummy-server nodes over one PostgreSQL database, as a deployment behind a load balancer runs them:
// each answers for every player, a login made on one works on the other, and a node that dies loses
// nothing it acknowledged.

#include <gtest/gtest.h>

#include <memory>

#include "ApiCalls.h"
#include "LoopbackClient.h"
#include "platform-services/TempFolder.h"
#include "support/PostgresProcess.h"
#include "support/ServerProcess.h"

namespace rummy::api {
namespace {

using platform::testing::TempFolder;
using rummy::testing::PostgresProcess;
using rummy::testing::ServerProcess;
using namespace testing;

class MultiNodeProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PostgresProcess::unavailable(); !why.empty()) GTEST_SKIP() << why;
    mPostgres = std::make_unique<PostgresProcess>();
    ASSERT_EQ(mPostgres->error(), "");
    mUrl = mPostgres->createDatabase("rummy");
    ASSERT_FALSE(mUrl.empty()) << mPostgres->error();
  }

  // A node whose --db comes from the environment, as an operator keeps the password out of `ps`.
  std::unique_ptr<ServerProcess> node(const std::string& name, std::vector<std::string> arguments = {}) {
    std::vector<std::string> all{"--data", (mFolder.path() / name).string(), "--threads", "4"};
    all.insert(all.end(), WITHOUT_RATE_LIMITS.begin(), WITHOUT_RATE_LIMITS.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto server = std::make_unique<ServerProcess>(RUMMY_SERVER_BINARY, all, mFolder.path() / (name + ".log"),
                                                  std::vector<std::string>{"RUMMY_DB=" + mUrl});
    EXPECT_EQ(server->error(), "");
    return server;
  }

  TempFolder mFolder;
  std::unique_ptr<PostgresProcess> mPostgres;
  std::string mUrl;
};

TEST_F(MultiNodeProfilesTest, EachNodeReadsTheOthersWritesAndAcceptsItsLogins) {
  auto a = node("a");
  auto b = node("b");
  ASSERT_TRUE(a->running() && b->running());
  LoopbackClient toA(a->port());
  LoopbackClient toB(b->port());

  auto ann = login(toA, "Ann");
  ASSERT_FALSE(ann.token.empty());
  ASSERT_EQ(status(toA.post(API, saveForm(ann.id, "Ann", "", "120", ann.token))), 200);
  auto read = players(toB.get(API + "?command=getPlayer&id=" + ann.id));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["name"], "Ann");
  EXPECT_EQ(read[0]["score"], 120);

  // The token node A issued is good for a write on node B, and for nobody else's profile there.
  ASSERT_EQ(status(toB.post(API, saveForm(ann.id, "Ann B", "", "130", ann.token))), 200);
  EXPECT_EQ(players(toA.get(API + "?command=getPlayer&id=" + ann.id))[0]["score"], 130);
  auto bob = login(toB, "Bob");
  EXPECT_EQ(status(toA.post(API, saveForm(bob.id, "Bob", "", "1", ann.token))), 403);
  EXPECT_EQ(status(toA.post(API, saveForm(bob.id, "Bob", "", "5", bob.token))), 200);
  EXPECT_EQ(json(toA.get("/auth/local/me?access_token=" + bob.token)).value("id", ""), bob.id);

  // Only the first node to open the database seeds it.
  EXPECT_EQ(players(toB.get(API + "?command=getRandomPlayers&id=" + ann.id)).size(), 5u);

  for (auto* server : {a.get(), b.get()}) {
    LoopbackClient client(server->port());
    EXPECT_EQ(status(client.get("/healthz")), 200);
    EXPECT_EQ(server->log().find(PostgresProcess::PASSWORD), std::string::npos) << server->log();
    EXPECT_NE(server->log().find("postgres://rummy@127.0.0.1:"), std::string::npos) << server->log();
  }
}

TEST_F(MultiNodeProfilesTest, AKillDuringABurstLosesNoAcknowledgedWrite) {
  constexpr int WRITERS = 24;
  auto a = node("a", {"--no-seed"});
  auto b = node("b", {"--no-seed"});
  std::vector<Login> users;
  {
    LoopbackClient client(b->port());
    for (int i = 0; i < WRITERS; ++i) users.push_back(login(client, "K" + std::to_string(i)));
  }
  const auto acknowledged = writeUntilKilled(a->port(), users, [&] { a->kill(); });
  LoopbackClient client(b->port());
  expectNoAcknowledgedWriteLost(client, users, acknowledged);
}

}  // namespace
}  // namespace rummy::api
