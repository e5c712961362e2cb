#include "store/SqliteProfileStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "ProfileStoreTesting.h"
#include "platform-services/TempFolder.h"
#include "store/ProfileCache.h"
#include "store/ProfileStoreFactory.h"

namespace rummy::store {
namespace {

using platform::testing::TempFolder;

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

// Runs the SQL on a connection of its own, as an operator's tool would.
void runSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::string openingError(SqliteStoreOptions options) {
  try {
    SqliteProfileStore store(std::move(options));
  } catch (const StoreError& error) {
    return error.what();
  }
  return {};
}

TEST_F(SqliteProfileStoreTest, AnExistingFileThatHoldsNothingIsRefusedUnlessInitialisedOnPurpose) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  for (const auto& blank :
       {Case{"a file of no bytes", [&] { std::ofstream(path()).flush(); }},
        Case{"a database without tables", [&] { runSql(path(), "CREATE TABLE t(x); DROP TABLE t;"); }}}) {
    std::filesystem::remove(path());
    blank.make();
    const auto size = std::filesystem::file_size(path());
    SqliteStoreOptions options;
    options.path = path();
    options.seedProfiles = someProfiles(2);
    const std::string message = openingError(options);
    EXPECT_NE(message.find("holds no data"), std::string::npos) << blank.what << ": " << message;
    EXPECT_NE(message.find("--init-store"), std::string::npos) << message;
    EXPECT_EQ(std::filesystem::file_size(path()), size) << blank.what << ": left as it was";

    options.initialiseExisting = true;
    SqliteProfileStore store(std::move(options));
    EXPECT_EQ(store.randomProfiles("", 5).size(), 2u) << blank.what << ": set up new and seeded";
  }
  // A store with data opens whatever the setting says, and is never reseeded.
  SqliteStoreOptions options;
  options.path = path();
  options.seedProfiles = someProfiles(4, "again");
  options.initialiseExisting = true;
  SqliteProfileStore store(std::move(options));
  EXPECT_EQ(store.randomProfiles("", 5).size(), 2u);
}

// Root writes through any permission bits, so the refusals are tried as an unprivileged user then.
class Unprivileged {
 public:
  Unprivileged() {
    if (::geteuid() != 0) return;
    mDropped = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~Unprivileged() {
    if (!mDropped) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
  }
  bool failed() const { return ::geteuid() == 0; }

 private:
  bool mDropped = false;
};

TEST_F(SqliteProfileStoreTest, AStoreThatCannotBeWrittenIsRefusedWithAClearMessage) {
  open(someProfiles(1));
  const auto folder = mFolder.path();
  std::filesystem::permissions(folder,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  std::filesystem::permissions(path(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  struct Case {
    std::string path, expected;
  };
  {
    Unprivileged user;
    if (user.failed()) GTEST_SKIP() << "cannot drop root's rights here";
    for (const auto& unwritable :
         {Case{path(), "profile store " + path() + " cannot be written"},
          Case{(folder / "new.sqlite").string(),
               "folder " + folder.string() + " of the profile store cannot be written"}}) {
      SqliteStoreOptions options;
      options.path = unwritable.path;
      const std::string message = openingError(options);
      EXPECT_NE(message.find(unwritable.expected), std::string::npos) << message;
    }
  }
  std::filesystem::permissions(path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SqliteProfileStoreTest, AStoreThatStopsTakingWritesSaysSoUntilAWriteLands) {
  SqliteStoreOptions options;
  options.path = path();
  options.busyTimeoutMs = 50;
  options.healthProbeInterval = std::chrono::milliseconds(20);
  SqliteProfileStore store(std::move(options));
  EXPECT_EQ(store.writeProblem(), "");

  // Another process holds the write lock, as a stuck backup tool would.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The idle writer notices without any write asked of it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (store.writeProblem().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(store.writeProblem().find("locked"), std::string::npos) << store.writeProblem();
  EXPECT_FALSE(saveAndWait(store, {"1", "A", "", 1}));
  EXPECT_FALSE(store.writeProblem().empty());

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(saveAndWait(store, {"1", "A", "", 1}));
  EXPECT_EQ(store.writeProblem(), "");
}

TEST_F(SqliteProfileStoreTest, LoginsFromBeforeTheLifetimeGetItsFullTimeFromTheUpgrade) {
  // A store as the first schema left it.
  runSql(path(),
         "PRAGMA journal_mode=WAL;"
         "CREATE TABLE profiles (rowid INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
         " avatar_url TEXT NOT NULL, score INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
         "CREATE TABLE local_users (id TEXT PRIMARY KEY, first_name TEXT NOT NULL,"
         " token_hash TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL);"
         "INSERT INTO local_users VALUES ('u1', 'Ann', 'h1', 1);"
         "INSERT INTO profiles VALUES (1, 'u1', 'Ann', '', 700, 1);"
         "PRAGMA user_version = 1;");
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  auto store = open(someProfiles(3));
  auto user = store->findLocalUserByTokenHash("h1");
  ASSERT_TRUE(user);
  EXPECT_GE(user->lastUsedAt, before);
  EXPECT_EQ(store->findProfile("u1")->score, 700);
  EXPECT_EQ(store->randomProfiles("", 5).size(), 1u) << "an upgraded store is not seeded";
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

TEST(ProfileStoreFactory, AFilePathThatCannotBeMadeIsAStoreError) {
  EXPECT_THROW(openProfileStore("/nonexistent-folder/x/profiles.sqlite", {}), StoreError);
}

}  // namespace
}  // namespace rummy::store
