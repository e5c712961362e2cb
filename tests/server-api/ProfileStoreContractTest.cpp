// What every profile store promises, run against each of them: SQLite on a file in a temp folder and
// PostgreSQL on a real server started for the test.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <future>
#include <memory>
#include <set>
#include <thread>

#include "ProfileStoreTesting.h"
#include "platform-services/TempFolder.h"
#include "store/PostgresProfileStore.h"
#include "store/SqliteProfileStore.h"
#include "support/PostgresProcess.h"

namespace rummy::store {
namespace {

using platform::testing::TempFolder;
using rummy::testing::PostgresProcess;

enum class Kind { Sqlite, Postgres };

// GoogleTest finds this through the namespace of Kind and uses it to show the parameter by name in
// its output.
void PrintTo(Kind kind, std::ostream* out) {
  *out << (kind == Kind::Sqlite ? "SQLite" : "PostgreSQL");
}

// Runs each test once per kind of store. Within a test, open() returns to the same file or
// database every time, which is how reopening is tested, until startOver() moves on to an empty
// one.
class ProfileStoreContractTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() != Kind::Postgres) return;
    // A machine that cannot run PostgreSQL skips these cases with the reason; a server that is
    // available but fails to start is a test failure.
    if (auto why = PostgresProcess::unavailable(); !why.empty()) GTEST_SKIP() << why;
    mPostgres = std::make_unique<PostgresProcess>();
    ASSERT_EQ(mPostgres->error(), "");
    mUrl = mPostgres->createDatabase("contract");
    ASSERT_FALSE(mUrl.empty()) << mPostgres->error();
  }

  std::unique_ptr<ProfileStore> open(std::vector<Profile> seeds = {}) {
    if (GetParam() == Kind::Postgres) {
      PostgresStoreOptions options;
      options.url = mUrl;
      options.seedProfiles = std::move(seeds);
      // Ten seconds is well above the roughly two seconds that
      // ASavedProfileSoonShowsUpInRandomPicks spends sleeping between picks (400 times 5 ms).
      options.sampleMaxAge = std::chrono::milliseconds(10000);
      return std::make_unique<PostgresProfileStore>(std::move(options));
    }
    SqliteStoreOptions options;
    options.path = (mFolder.path() / "profiles.sqlite").string();
    options.seedProfiles = std::move(seeds);
    return std::make_unique<SqliteProfileStore>(std::move(options));
  }

  // Points open() at a new empty store.
  void startOver() {
    // PostgreSQL gets a fresh database name each time (contract1, contract2), while SQLite reuses
    // its path after the file is deleted. Stores opened earlier should be gone by then.
    if (GetParam() == Kind::Postgres) {
      mUrl = mPostgres->createDatabase("contract" + std::to_string(++mDatabases));
      ASSERT_FALSE(mUrl.empty()) << mPostgres->error();
    } else {
      std::filesystem::remove(mFolder.path() / "profiles.sqlite");
    }
  }

  // Marks the stored schema as written by a later server.
  void setSchemaVersion(int version) {
    if (GetParam() == Kind::Postgres) {
      // The deleters free the connection and the result even when the assertion below returns
      // early.
      std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(mUrl.c_str()), &PQfinish);
      const std::string sql = "UPDATE rummy_schema SET version = " + std::to_string(version);
      std::unique_ptr<PGresult, decltype(&PQclear)> done(PQexec(db.get(), sql.c_str()), &PQclear);
      ASSERT_EQ(PQresultStatus(done.get()), PGRES_COMMAND_OK) << PQerrorMessage(db.get());
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((mFolder.path() / "profiles.sqlite").c_str(), &db), SQLITE_OK);
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    // An EXPECT, not an ASSERT, so that a failure still reaches sqlite3_close.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  TempFolder mFolder;
  std::unique_ptr<PostgresProcess> mPostgres;
  std::string mUrl;
  int mDatabases = 0;
};

TEST_P(ProfileStoreContractTest, SeedsOnlyANewStoreAndKeepsDataAcrossReopen) {
  {
    auto store = open(someProfiles(3, "seed"));
    EXPECT_EQ(store->randomProfiles("", 10).size(), 3u);
    ASSERT_TRUE(saveAndWait(*store, {"42", "Zoë", "", 7}));
  }
  // The block above has closed the first store before this one opens the same data. Three seeds
  // and "42" make four rows; seeding again would make six.
  auto store = open(someProfiles(2, "other"));
  EXPECT_EQ(store->randomProfiles("", 10).size(), 4u) << "a reopened store is never seeded again";
  EXPECT_FALSE(store->findProfile("other0"));
  EXPECT_EQ(store->findProfile("42"), (Profile{"42", "Zoë", "", 7}));
  EXPECT_EQ(store->findProfile("seed1"), someProfiles(3, "seed")[1]);
}

TEST_P(ProfileStoreContractTest, RefusesAStoreFromANewerServer) {
  // The temporary store creates the schema and is destroyed at the end of this statement, so the
  // version is changed while no store is open.
  open();
  setSchemaVersion(99);
  try {
    open();
    FAIL() << "opened a store of schema version 99";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
  }
}

TEST_P(ProfileStoreContractTest, RandomProfilesAreDistinctAndSkipTheRequester) {
  // 10 rows are shuffled whole; 5000 are more than one snapshot holds, so those are sampled.
  for (int rows : {10, 5000}) {
    startOver();
    auto store = open(someProfiles(rows));
    const std::string requester = "p3";
    std::set<std::string> firstIds;
    for (int round = 0; round < 200; ++round) {
      auto picked = store->randomProfiles(requester, 5);
      ASSERT_EQ(picked.size(), 5u) << rows;
      std::set<std::string> ids;
      for (const auto& profile : picked) ids.insert(profile.id);
      EXPECT_EQ(ids.size(), 5u) << "distinct";
      EXPECT_FALSE(ids.count(requester)) << "the requester's own profile is never offered";
      firstIds.insert(picked[0].id);
    }
    // With 10 rows only nine ids can come first, as p3 is left out, and a fixed order would yield
    // just one over the 200 rounds.
    EXPECT_GT(firstIds.size(), 5u) << "the pick varies";
  }
}

TEST_P(ProfileStoreContractTest, ASavedProfileSoonShowsUpInRandomPicks) {
  auto store = open(someProfiles(3));
  // Asking for more than there is returns what is left: three rows less the requester.
  EXPECT_EQ(store->randomProfiles("p0", 5).size(), 2u);
  ASSERT_TRUE(saveAndWait(*store, {"late", "Late", "", 0}));
  bool seen = false;
  // A durable write need not be in the next pick, so the test polls and stops as soon as the
  // profile appears.
  for (int i = 0; i < 400 && !seen; ++i) {
    for (const auto& profile : store->randomProfiles("p0", 5)) seen = seen || profile.id == "late";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen);
}

TEST_P(ProfileStoreContractTest, ConcurrentWritesShareCommitsAndAreAllDurable) {
  constexpr int THREADS = 16;
  constexpr int PER_THREAD = 40;
  {
    auto store = open();
    std::atomic<int> durable{0};
    std::atomic<int> pending{THREADS * PER_THREAD};
    std::promise<void> allDone;
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
      writers.emplace_back([&, t] {
        for (int i = 0; i < PER_THREAD; ++i)
          store->saveProfile({"w" + std::to_string(t) + "x" + std::to_string(i), "n", "", i}, [&](bool ok) {
            // The result is counted before pending drops, so durable is complete once the promise
            // is fulfilled. Only the callback that brings pending from 1 to 0 sets the promise,
            // since setting it twice would throw.
            durable += ok;
            if (--pending == 0) allDone.set_value();
          });
      });
    for (auto& writer : writers) writer.join();
    allDone.get_future().wait();
    EXPECT_EQ(durable.load(), THREADS * PER_THREAD);
    auto counters = store->counters();
    EXPECT_EQ(counters.writes, static_cast<std::uint64_t>(THREADS * PER_THREAD));
    // At least one commit must have carried several of the 640 writes.
    EXPECT_LT(counters.commits, counters.writes) << "queued writes are committed together";
  }
  // Reads from a new store, after the first was destroyed, so the rows must come from storage. The
  // last write of each thread stands for its 40, with score 39.
  auto reopened = open();
  for (int t = 0; t < THREADS; ++t)
    EXPECT_EQ(reopened->findProfile("w" + std::to_string(t) + "x" + std::to_string(PER_THREAD - 1))->score,
              PER_THREAD - 1);
}

TEST_P(ProfileStoreContractTest, UpdatesReplaceAndRefusedWritesLeaveTheRestOfTheBatch) {
  auto store = open();
  ASSERT_TRUE(saveAndWait(*store, {"7", "Old", "", 1}));
  ASSERT_TRUE(saveAndWait(*store, {"7", "New", "https://x.test/p", 2}));
  EXPECT_EQ(store->findProfile("7"), (Profile{"7", "New", "https://x.test/p", 2}));

  // The three writes are queued without waiting in between, so they can land in one batch. The
  // middle one repeats a token hash and must fail alone, without undoing its neighbours.
  std::promise<bool> first, duplicate, other;
  store->addLocalUser({"u1", "Ann", "hash1", 0}, [&](bool ok) { first.set_value(ok); });
  store->addLocalUser({"u2", "Bob", "hash1", 0}, [&](bool ok) { duplicate.set_value(ok); });
  store->saveProfile({"8", "Eve", "", 3}, [&](bool ok) { other.set_value(ok); });
  EXPECT_TRUE(first.get_future().get());
  EXPECT_FALSE(duplicate.get_future().get()) << "token hashes are unique";
  EXPECT_TRUE(other.get_future().get());
  EXPECT_EQ(store->findLocalUserByTokenHash("hash1")->id, "u1");
  EXPECT_FALSE(store->findLocalUserByTokenHash("hash2"));
  EXPECT_EQ(store->findProfile("8")->name, "Eve");
  EXPECT_EQ(store->writeProblem(), "") << "a refused write is no fault of the store";

  store->close();
  // The callback must run even after close(); if it were dropped, saveAndWait would wait forever.
  EXPECT_FALSE(saveAndWait(*store, {"9", "Late", "", 0})) << "a closed store refuses, and says so";
}

TEST_P(ProfileStoreContractTest, LocalUsersKeepTheirLastUseAndUnusedOnesCanBeSwept) {
  auto store = open();
  store->addLocalUser({"u1", "Ann", "h1", 1000}, nullptr);
  store->addLocalUser({"u2", "Bob", "h2", 1000}, nullptr);
  store->touchLocalUser("u1", 5000, nullptr);
  store->touchLocalUser("u1", 3000, nullptr);  // an older use never moves it back
  // The calls above pass no callback, so this queued write is what tells the test that they have
  // been handled.
  drain(*store);
  EXPECT_EQ(store->findLocalUserByTokenHash("h1")->lastUsedAt, 5000);
  EXPECT_EQ(store->findLocalUserByTokenHash("h2")->lastUsedAt, 1000);
  EXPECT_EQ(store->findLocalUserByTokenHash("h1")->firstName, "Ann");
  // The cutoff of 4000 lies between the two last uses: u1 at 5000 stays, u2 at 1000 goes.
  store->removeLocalUsersUnusedSince(4000, nullptr);
  drain(*store);
  EXPECT_TRUE(store->findLocalUserByTokenHash("h1"));
  EXPECT_FALSE(store->findLocalUserByTokenHash("h2"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ProfileStoreContractTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           // Becomes the suffix of the test name, where GoogleTest accepts only
                           // letters, digits and underscores.
                           return info.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace rummy::store
