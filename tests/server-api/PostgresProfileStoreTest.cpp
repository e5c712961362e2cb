// The PostgreSQL store's own behaviour, on a real server started for the test: its address kept out of the
// logs with its password, start-up errors, and a database that drops its connections or stops taking writes.

#include "store/PostgresProfileStore.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <future>
#include <memory>
#include <set>
#include <thread>

#include "ProfileStoreTesting.h"
#include "store/PostgresAddress.h"
#include "store/ProfileStoreFactory.h"
#include "support/PostgresProcess.h"

namespace rummy::store {
namespace {

using rummy::testing::PostgresProcess;

std::string openingError(const std::string& url) {
  try {
    openProfileStore(url, {});
  } catch (const StoreError& error) {
    return error.what();
  }
  return {};
}

TEST(PostgresAddress, IsDescribedWithoutItsPassword) {
  struct Case {
    const char* url;
    const char* described;
  };
  for (const auto& known : {
           Case{"postgres://rummy:s3cret@db.example:5433/profiles",
                "postgres://rummy@db.example:5433/profiles"},
           Case{"postgresql://rummy@10.0.0.5/profiles?password=s3cret&sslmode=require",
                "postgres://rummy@10.0.0.5/profiles"},
           Case{"postgres://db.example/profiles", "postgres://db.example/profiles"},
       }) {
    EXPECT_EQ(describePostgresAddress(known.url), known.described) << known.url;
    EXPECT_TRUE(isPostgresAddress(known.url));
  }
  EXPECT_FALSE(isPostgresAddress("./data/profiles.sqlite"));
  try {
    describePostgresAddress("postgres://rummy:s3cret%zz@db.example/profiles");
    FAIL() << "a URL libpq cannot read was accepted";
  } catch (const StoreError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
}

TEST(PostgresProfileStore, AnUnreachableDatabaseIsAClearStartUpErrorWithoutThePassword) {
  // Port 1 on loopback: nothing listens there.
  const std::string message = openingError("postgres://rummy:s3cret@127.0.0.1:1/profiles");
  EXPECT_NE(message.find("cannot connect to postgres://rummy@127.0.0.1:1/profiles"), std::string::npos)
      << message;
  EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

class PostgresProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PostgresProcess::unavailable(); !why.empty()) GTEST_SKIP() << why;
    mPostgres = std::make_unique<PostgresProcess>();
    ASSERT_EQ(mPostgres->error(), "");
    mUrl = mPostgres->createDatabase("profiles");
    ASSERT_FALSE(mUrl.empty()) << mPostgres->error();
  }

  // Runs `sql` as the database's owner, as an operator's tool would.
  void admin(const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(mPostgres->url("postgres").c_str()),
                                                    &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> done(PQexec(db.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(done.get());
    ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(db.get());
  }
  std::unique_ptr<PostgresProfileStore> open(
      std::chrono::milliseconds probeInterval = std::chrono::seconds(10)) {
    PostgresStoreOptions options;
    options.url = mUrl;
    options.healthProbeInterval = probeInterval;
    return std::make_unique<PostgresProfileStore>(std::move(options));
  }
  // Ends every session the store holds, as a database restart or an operator would, and waits until each
  // has ended: one still ending could take the store's next statement.
  void dropStoreConnections() {
    admin(
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = "
        "'rummy-server'");
  }

  std::unique_ptr<PostgresProcess> mPostgres;
  std::string mUrl;
};

TEST_F(PostgresProfileStoreTest, AWrongPasswordIsAClearStartUpErrorThatDoesNotRepeatIt) {
  std::string url = mUrl;
  url.replace(url.find(PostgresProcess::PASSWORD), std::string(PostgresProcess::PASSWORD).size(),
              "wrong-one");
  const std::string message = openingError(url);
  EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
  EXPECT_EQ(message.find("wrong-one"), std::string::npos) << message;
}

TEST_F(PostgresProfileStoreTest, ReadsAndWritesCarryOnAfterTheDatabaseDroppedItsConnections) {
  auto owned = open();
  auto& store = *owned;
  ASSERT_TRUE(saveAndWait(store, {"1", "Ann", "", 10}));
  ASSERT_TRUE(store.findProfile("1"));

  dropStoreConnections();
  EXPECT_EQ(store.findProfile("1"), (Profile{"1", "Ann", "", 10})) << "a lost pooled connection is replaced";
  EXPECT_TRUE(saveAndWait(store, {"1", "Ann", "", 11})) << "the writer reconnects";
  EXPECT_EQ(store.findProfile("1")->score, 11);
  EXPECT_EQ(store.writeProblem(), "");
}

TEST_F(PostgresProfileStoreTest, ADatabaseThatStopsTakingWritesSaysSoUntilAWriteLands) {
  auto owned = open(std::chrono::milliseconds(20));
  auto& store = *owned;
  EXPECT_EQ(store.writeProblem(), "");

  // New sessions may only read; the store's next ones are new sessions.
  admin("ALTER DATABASE profiles SET default_transaction_read_only = on");
  dropStoreConnections();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (store.writeProblem().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(store.writeProblem().find("read-only"), std::string::npos) << store.writeProblem();
  EXPECT_FALSE(saveAndWait(store, {"1", "A", "", 1}));
  EXPECT_FALSE(store.writeProblem().empty());

  admin("ALTER DATABASE profiles SET default_transaction_read_only = off");
  dropStoreConnections();
  EXPECT_TRUE(saveAndWait(store, {"1", "A", "", 1}));
  // A health probe begun on a read-only session may still report after the write: the next one clears it.
  const auto cleared = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!store.writeProblem().empty() && std::chrono::steady_clock::now() < cleared)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(store.writeProblem(), "");
}

TEST_F(PostgresProfileStoreTest, AValueTheDatabaseCannotTakeFailsAloneAndIsNeverStoredCutShort) {
  auto store = open();
  std::promise<bool> cut, invalid, fine;
  store->saveProfile({"1", std::string("Ann\0Bob", 7), "", 1}, [&](bool ok) { cut.set_value(ok); });
  store->saveProfile({"2", "\xff\xfe", "", 2}, [&](bool ok) { invalid.set_value(ok); });
  store->saveProfile({"3", "Eve", "", 3}, [&](bool ok) { fine.set_value(ok); });
  EXPECT_FALSE(cut.get_future().get());
  EXPECT_FALSE(invalid.get_future().get()) << "not UTF-8";
  EXPECT_TRUE(fine.get_future().get());
  EXPECT_FALSE(store->findProfile("1"));
  EXPECT_FALSE(store->findProfile("2"));
  EXPECT_EQ(store->findProfile("3")->name, "Eve");
  EXPECT_EQ(store->writeProblem(), "");
}

TEST_F(PostgresProfileStoreTest, ALargeTableIsSampledAcrossAllItsRows) {
  constexpr int ROWS = 8000;  // well past what one snapshot holds
  {
    PostgresStoreOptions options;
    options.url = mUrl;
    options.seedProfiles = someProfiles(ROWS);
    PostgresProfileStore seeded(std::move(options));
  }
  // The planner's count, which autovacuum would refresh in its own time.
  std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(mUrl.c_str()), &PQfinish);
  PQclear(PQexec(db.get(), "ANALYZE profiles"));
  auto owned = open();
  std::set<std::string> seen;
  bool late = false;  // a row beyond the first snapshot's worth in table order
  for (int round = 0; round < 50; ++round) {
    auto picked = owned->randomProfiles("p1", 5);
    ASSERT_EQ(picked.size(), 5u);
    for (const auto& profile : picked) {
      EXPECT_NE(profile.id, "p1");
      seen.insert(profile.id);
      late = late || std::stoi(profile.id.substr(1)) >= static_cast<int>(ProfileSample::LIMIT);
    }
  }
  EXPECT_GT(seen.size(), 100u);
  EXPECT_TRUE(late) << "the sample is drawn from the whole table";
}

TEST_F(PostgresProfileStoreTest, AnOutageFailsReadsAndWritesPromptlyAndTheStoreComesBackWithTheDatabase) {
  auto owned = open(std::chrono::milliseconds(50));
  auto& store = *owned;
  ASSERT_TRUE(saveAndWait(store, {"1", "Ann", "", 10}));

  mPostgres->stop();
  EXPECT_THROW(store.findProfile("1"), StoreError);
  for (int i = 0; i < 20; ++i) EXPECT_THROW(store.findLocalUserByTokenHash("h"), StoreError);
  EXPECT_FALSE(saveAndWait(store, {"1", "Ann", "", 11}));
  EXPECT_NE(store.writeProblem(), "");

  ASSERT_TRUE(mPostgres->restart()) << mPostgres->error();
  // Reads pause for a moment after a failed connection, then connect again.
  std::optional<Profile> found;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!found && std::chrono::steady_clock::now() < deadline) {
    try {
      found = store.findProfile("1");
    } catch (const StoreError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->score, 10);
  EXPECT_TRUE(saveAndWait(store, {"1", "Ann", "", 12}));
  EXPECT_EQ(store.findProfile("1")->score, 12);
  EXPECT_EQ(store.writeProblem(), "");
}

}  // namespace
}  // namespace rummy::store
