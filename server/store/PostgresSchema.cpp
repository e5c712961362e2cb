#include "store/PostgresSchema.h"

#include <chrono>
#include <string>

#include "store/ProfileStore.h"

namespace rummy::store {
namespace {

// Any fixed number, the same on every node: the key of the lock that serialises migrations.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7245031977)";

// Index = the version the step upgrades from. Never edit a step that has shipped; append a new one.
constexpr const char* MIGRATIONS[] = {
    // 0 -> 1: profiles and local logins (only the token's SHA-256 is kept), and a one-row table that lets
    // each node's writer prove that the database still takes commits.
    R"sql(
      CREATE TABLE profiles (
        id TEXT PRIMARY KEY,
        name TEXT NOT NULL,
        avatar_url TEXT NOT NULL,
        score BIGINT NOT NULL,
        updated_at BIGINT NOT NULL
      );
      CREATE TABLE local_users (
        id TEXT PRIMARY KEY,
        first_name TEXT NOT NULL,
        token_hash TEXT NOT NULL UNIQUE,
        created_at BIGINT NOT NULL,
        last_used_at BIGINT NOT NULL
      );
      CREATE INDEX local_users_by_last_use ON local_users(last_used_at);
      CREATE TABLE store_health (
        id INTEGER PRIMARY KEY CHECK (id = 1),
        checked_at BIGINT NOT NULL
      );
      INSERT INTO store_health(id, checked_at) VALUES (1, 0);
    )sql",
};
static_assert(std::size(MIGRATIONS) == PostgresSchema::VERSION);

constexpr PostgresStatement READ_VERSION{"schema_version", "SELECT version FROM rummy_schema WHERE id = 1"};
constexpr PostgresStatement WRITE_VERSION{"schema_set_version",
                                          "INSERT INTO rummy_schema(id, version) VALUES (1, $1) "
                                          "ON CONFLICT (id) DO UPDATE SET version = excluded.version"};
constexpr PostgresStatement SEED_PROFILE{
    "schema_seed_profile",
    "INSERT INTO profiles(id, name, avatar_url, score, updated_at) VALUES ($1, $2, $3, $4, $5)"};

}  // namespace

void PostgresSchema::migrate(PostgresConnection& db, const std::vector<Profile>& seedProfiles) {
  db.execute("BEGIN");
  try {
    // A migration may take its time over a large table, or wait for another node's to finish.
    db.execute("SET LOCAL statement_timeout = 0");
    db.execute(MIGRATION_LOCK);
    db.execute(
        "CREATE TABLE IF NOT EXISTS rummy_schema (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT "
        "NULL)");
    auto rows = db.run(READ_VERSION, {});
    const auto version = rows.rows() > 0 ? rows.integer(0, 0) : 0;
    if (version > VERSION)
      throw StoreError("database schema version " + std::to_string(version) +
                       " is newer than this server's " + std::to_string(VERSION));
    const bool fresh = version == 0;
    for (auto step = version; step < VERSION; ++step) db.execute(MIGRATIONS[step]);
    if (fresh) {
      const auto now = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
      for (const auto& profile : seedProfiles)
        db.run(SEED_PROFILE,
               {profile.id, profile.name, profile.avatarUrl, std::to_string(profile.score), now});
    }
    if (version != VERSION) db.run(WRITE_VERSION, {std::to_string(VERSION)});
    db.execute("COMMIT");
  } catch (...) {
    db.rollbackQuietly();
    throw;
  }
}

}  // namespace rummy::store
