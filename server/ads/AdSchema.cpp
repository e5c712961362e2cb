#include "ads/AdSchema.h"

#include <iterator>
#include <string>

#include "store/ProfileStore.h"

namespace rummy::ads {
namespace {

// Index = the version the step upgrades from. Never edit a step that has shipped; append a new one.
constexpr const char* MIGRATIONS[] = {
    // 0 -> 1: creatives in rotation order (`position`, then id) and the event log.
    R"sql(
      CREATE TABLE creatives (
        id TEXT PRIMARY KEY,
        kind TEXT NOT NULL,
        position INTEGER NOT NULL,
        title TEXT NOT NULL,
        click_url TEXT NOT NULL DEFAULT '',
        png BLOB NOT NULL,
        frames INTEGER NOT NULL DEFAULT 1,
        frame_ms INTEGER NOT NULL DEFAULT 0,
        duration_seconds INTEGER NOT NULL DEFAULT 0,
        active INTEGER NOT NULL DEFAULT 1
      );
      CREATE TABLE ad_events (
        rowid INTEGER PRIMARY KEY,
        creative_id TEXT NOT NULL,
        kind TEXT NOT NULL,
        event TEXT NOT NULL,
        player_id TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL
      );
      CREATE INDEX ad_events_by_creative ON ad_events(creative_id, event);
    )sql",
    // 1 -> 2: the retention sweep finds old events without reading the whole log.
    R"sql(
      CREATE INDEX ad_events_by_time ON ad_events(created_at);
    )sql",
};
static_assert(std::size(MIGRATIONS) == AdSchema::VERSION);

}  // namespace

void AdSchema::migrate(store::SqliteDatabase& db, const Seeds& seeds) {
  // BEGIN IMMEDIATE takes the write lock before reading the version, so two processes opening the same
  // new file cannot both run a step.
  db.execute("BEGIN IMMEDIATE");
  try {
    const auto version = db.queryInteger("PRAGMA user_version");
    if (version > VERSION)
      throw store::StoreError("advert database schema version " + std::to_string(version) +
                              " is newer than this server's " + std::to_string(VERSION));
    for (auto step = version; step < VERSION; ++step) db.execute(MIGRATIONS[step]);
    if (version == 0)
      for (const Creative& creative : seeds()) insertCreative(db, creative);
    if (version != VERSION) db.execute("PRAGMA user_version = " + std::to_string(VERSION));
    db.execute("COMMIT");
  } catch (...) {
    db.rollbackQuietly();
    throw;
  }
}

void AdSchema::insertCreative(store::SqliteDatabase& db, const Creative& creative) {
  store::SqliteStatement insert(
      db.handle(),
      "INSERT INTO creatives(id, kind, position, title, click_url, png, frames, frame_ms, duration_seconds) "
      "VALUES(?1, ?2, (SELECT coalesce(max(position), 0) + 1 FROM creatives WHERE kind = ?2), ?3, ?4, ?5, "
      "?6, "
      "?7, ?8)");
  insert.bind(1, creative.id);
  insert.bind(2, nameOf(creative.kind));
  insert.bind(3, creative.title);
  insert.bind(4, creative.clickUrl);
  insert.bindBlob(5, creative.png);
  insert.bind(6, std::int64_t{creative.frames});
  insert.bind(7, std::int64_t{creative.frameMilliseconds});
  insert.bind(8, std::int64_t{creative.durationSeconds});
  insert.step();
}

}  // namespace rummy::ads
