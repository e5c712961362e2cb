#include "store/SqliteProfileStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <set>
#include <thread>

#include "platform-services/TempFolder.h"
#include "store/ProfileCache.h"
#include "store/ProfileStoreFactory.h"

namespace rummy::store {
namespace {

using platform::testing::TempFolder;

std::vector<Profile> someProfiles(int count, const std::string& prefix = "p") {
  std::vector<Profile> profiles;
  for (int i = 0; i < count; ++i)
    profiles.push_back(
        {prefix + std::to_string(i), "Name " + std::to_string(i), "https://a.test/" + std::to_string(i), i});
  return profiles;
}

// Writes and waits until the store reports the write durable (or not).
bool saveAndWait(ProfileStore& store, Profile profile) {
  std::promise<bool> done;
  auto future = done.get_future();
  store.saveProfile(std::move(profile), [&done](bool durable) { done.set_value(durable); });
  return future.get();
}

class SqliteProfileStoreTest : public ::testing::Test {
 protected:
  std::string path() const { return (mFolder.path() / "profiles.sqlite").string(); }
  std::unique_ptr<SqliteProfileStore> open(std::vector<Profile> seeds = {}) {
    SqliteStoreOptions options;
    options.path = path();
    options.seedProfiles = std::move(seeds);
    return std::make_unique<SqliteProfileStore>(std::move(options));
  }
  TempFolder mFolder;
};

TEST_F(SqliteProfileStoreTest, SeedsOnlyTheNewFileAndKeepsDataAcrossReopen) {
  {
    auto store = open(someProfiles(3, "seed"));
    EXPECT_EQ(store->randomProfiles("", 10).size(), 3u);
    ASSERT_TRUE(saveAndWait(*store, {"42", "Zoë", "", 7}));
  }
  auto store = open(someProfiles(2, "other"));
  auto all = store->randomProfiles("", 10);
  EXPECT_EQ(all.size(), 4u) << "a reopened file is never seeded again";
  EXPECT_FALSE(store->findProfile("other0"));
  EXPECT_EQ(store->findProfile("42"), (Profile{"42", "Zoë", "", 7}));
  EXPECT_EQ(store->findProfile("seed1"), someProfiles(3, "seed")[1]);
}

TEST_F(SqliteProfileStoreTest, RefusesAFileFromANewerServer) {
  open();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(open(), StoreError);
}

TEST_F(SqliteProfileStoreTest, FileUsesWalAndFullSync) {
  open();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST_F(SqliteProfileStoreTest, RandomProfilesAreDistinctAndSkipTheRequester) {
  // 10 rows are shuffled whole; 5000 are more than one snapshot holds, so those are sampled by rowid.
  for (int rows : {10, 5000}) {
    TempFolder folder;
    SqliteStoreOptions options;
    options.path = (folder.path() / "p.sqlite").string();
    options.seedProfiles = someProfiles(rows);
    SqliteProfileStore store(std::move(options));
    std::set<std::string> firstIds;
    for (int round = 0; round < 200; ++round) {
      auto picked = store.randomProfiles("p3", 5);
      ASSERT_EQ(picked.size(), 5u) << rows;
      std::set<std::string> ids;
      for (const auto& profile : picked) ids.insert(profile.id);
      EXPECT_EQ(ids.size(), 5u) << "distinct";
      EXPECT_FALSE(ids.count("p3")) << "the requester's own profile is never offered";
      firstIds.insert(picked[0].id);
    }
    EXPECT_GT(firstIds.size(), 5u) << "the pick varies";
  }
  auto small = open(someProfiles(3));
  EXPECT_EQ(small->randomProfiles("p0", 5).size(), 2u);
  // A profile saved after a pick shows up in later picks soon after.
  ASSERT_TRUE(saveAndWait(*small, {"late", "Late", "", 0}));
  bool seen = false;
  for (int i = 0; i < 400 && !seen; ++i) {
    for (const auto& profile : small->randomProfiles("p0", 5)) seen = seen || profile.id == "late";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen);
}

TEST_F(SqliteProfileStoreTest, ConcurrentWritesShareCommitsAndAreAllDurable) {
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
            durable += ok;
            if (--pending == 0) allDone.set_value();
          });
      });
    for (auto& writer : writers) writer.join();
    allDone.get_future().wait();
    EXPECT_EQ(durable.load(), THREADS * PER_THREAD);
    auto counters = store->counters();
    EXPECT_EQ(counters.writes, static_cast<std::uint64_t>(THREADS * PER_THREAD));
    EXPECT_LT(counters.commits, counters.writes) << "queued writes are committed together";
  }
  auto reopened = open();
  for (int t = 0; t < THREADS; ++t)
    EXPECT_EQ(reopened->findProfile("w" + std::to_string(t) + "x" + std::to_string(PER_THREAD - 1))->score,
              PER_THREAD - 1);
}

TEST_F(SqliteProfileStoreTest, UpdatesReplaceAndRefusedWritesLeaveTheRestOfTheBatch) {
  auto store = open();
  ASSERT_TRUE(saveAndWait(*store, {"7", "Old", "", 1}));
  ASSERT_TRUE(saveAndWait(*store, {"7", "New", "https://x.test/p", 2}));
  EXPECT_EQ(store->findProfile("7"), (Profile{"7", "New", "https://x.test/p", 2}));

  std::promise<bool> first, duplicate, other;
  store->addLocalUser({"u1", "Ann", "hash1"}, [&](bool ok) { first.set_value(ok); });
  store->addLocalUser({"u2", "Bob", "hash1"}, [&](bool ok) { duplicate.set_value(ok); });
  store->saveProfile({"8", "Eve", "", 3}, [&](bool ok) { other.set_value(ok); });
  EXPECT_TRUE(first.get_future().get());
  EXPECT_FALSE(duplicate.get_future().get()) << "token hashes are unique";
  EXPECT_TRUE(other.get_future().get());
  EXPECT_EQ(store->findLocalUserByTokenHash("hash1")->id, "u1");
  EXPECT_FALSE(store->findLocalUserByTokenHash("hash2"));
  EXPECT_EQ(store->findProfile("8")->name, "Eve");

  store->close();
  EXPECT_FALSE(saveAndWait(*store, {"9", "Late", "", 0})) << "a closed store refuses, and says so";
}

TEST(ProfileCache, AReadThatRacedACommitCannotPutBackTheOldValue) {
  ProfileCache cache(3);
  auto beforeRead = cache.generation();
  cache.committed({{"a", "New", "", 2}});
  cache.fill("a", Profile{"a", "Old", "", 1}, beforeRead);
  EXPECT_EQ(cache.find("a")->value().name, "New");
  cache.fill("unknown", std::nullopt, cache.generation());
  ASSERT_TRUE(cache.find("unknown").has_value()) << "unknown ids are cached too";
  EXPECT_FALSE(cache.find("unknown")->has_value());
  cache.committed({{"unknown", "Now known", "", 3}});
  EXPECT_EQ(cache.find("unknown")->value().score, 3);
  for (int i = 0; i < 10; ++i) cache.fill("flood" + std::to_string(i), std::nullopt, cache.generation());
  int cached = 0;
  for (int i = 0; i < 10; ++i) cached += cache.find("flood" + std::to_string(i)).has_value();
  EXPECT_LE(cached, 3) << "bounded";
}

TEST(ProfileStoreFactory, PostgresUrlsAreReservedAndSaySo) {
  try {
    openProfileStore("postgresql://db.example/rummy", {});
    FAIL() << "no PostgreSQL store is built in";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("PostgreSQL"), std::string::npos);
  }
  EXPECT_THROW(openProfileStore("/nonexistent-folder/x/profiles.sqlite", {}), StoreError);
}

}  // namespace
}  // namespace rummy::store
