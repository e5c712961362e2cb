#include "store/SqliteSchema.h"

#include <chrono>
#include <string>

#include "store/ProfileStore.h"

namespace rummy::store {
namespace {

// Index = the version the step upgrades from. Never edit a step that has shipped; append a new one.
constexpr const char* MIGRATIONS[] = {
    // 0 -> 1: profiles keyed by the player's id text; rowid gives cheap random sampling.
    R"sql(
      CREATE TABLE profiles (
        rowid INTEGER PRIMARY KEY,
        id TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        avatar_url TEXT NOT NULL,
        score INTEGER NOT NULL,
        updated_at INTEGER NOT NULL
      );
      CREATE TABLE local_users (
        id TEXT PRIMARY KEY,
        first_name TEXT NOT NULL,
        token_hash TEXT NOT NULL UNIQUE,
        created_at INTEGER NOT NULL
      );
    )sql",
    // 1 -> 2: local logins expire after a time without use; the logins that exist get their full time from
    // the upgrade. A one-row table lets the writer prove that the file still takes commits.
    R"sql(
      ALTER TABLE local_users ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0;
      UPDATE local_users SET last_used_at = CAST(strftime('%s', 'now') AS INTEGER);
      CREATE INDEX local_users_by_last_use ON local_users(last_used_at);
      CREATE TABLE store_health (
        id INTEGER PRIMARY KEY CHECK (id = 1),
        checked_at INTEGER NOT NULL
      );
      INSERT INTO store_health(id, checked_at) VALUES (1, 0);
    )sql",
};
static_assert(std::size(MIGRATIONS) == SqliteSchema::VERSION);

}  // namespace

bool SqliteSchema::isBlank(SqliteDatabase& db) {
  return db.queryInteger("PRAGMA user_version") == 0 &&
         db.queryInteger("SELECT count(*) FROM sqlite_master") == 0;
}

void SqliteSchema::migrate(SqliteDatabase& db, const std::vector<Profile>& seedProfiles) {
  // BEGIN IMMEDIATE takes the write lock before reading the version, so two processes opening the same
  // new file cannot both run a step.
  db.execute("BEGIN IMMEDIATE");
  try {
    auto version = db.queryInteger("PRAGMA user_version");
    if (version > VERSION)
      throw StoreError("database schema version " + std::to_string(version) +
                       " is newer than this server's " + std::to_string(VERSION));
    bool fresh = version == 0;
    for (auto step = version; step < VERSION; ++step) db.execute(MIGRATIONS[step]);
    if (fresh && !seedProfiles.empty()) {
      auto now = std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::system_clock::now().time_since_epoch());
      SqliteStatement insert(
          db.handle(),
          "INSERT INTO profiles(id, name, avatar_url, score, updated_at) VALUES(?1, ?2, ?3, ?4, ?5)");
      for (const auto& profile : seedProfiles) {
        insert.bind(1, profile.id);
        insert.bind(2, profile.name);
        insert.bind(3, profile.avatarUrl);
        insert.bind(4, profile.score);
        insert.bind(5, static_cast<std::int64_t>(now.count()));
        insert.step();
        insert.reset();
      }
    }
    if (version != VERSION) db.execute("PRAGMA user_version = " + std::to_string(VERSION));
    db.execute("COMMIT");
  } catch (...) {
    db.rollbackQuietly();
    throw;
  }
}

}  // namespace rummy::store
