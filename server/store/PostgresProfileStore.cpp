/*
 * Reads borrow a connection from the idle pool through `withReader`, while queued writes run on a
 * separate connection owned by `Writer`. The constructor connects that writer, migrates the schema
 * and probes it before `startWriter` takes it over. Each commit raises `mGeneration`, which
 * `randomProfiles` passes along so that a sample taken under an older number counts as out of
 * date.
 */
#include "store/PostgresProfileStore.h"

#include <cstdio>

#include "store/PostgresAddress.h"
#include "store/PostgresSchema.h"

namespace rummy::store {
namespace {

constexpr PostgresStatement FIND_PROFILE{"find_profile",
                                         "SELECT id, name, avatar_url, score FROM profiles WHERE id = $1"};
constexpr PostgresStatement FIND_USER{
    "find_user", "SELECT id, first_name, token_hash, last_used_at FROM local_users WHERE token_hash = $1"};
// The planner's row count, kept up to date by autovacuum: a count(*) would read the whole table.
constexpr PostgresStatement ESTIMATE_PROFILES{
    "estimate_profiles",
    "SELECT greatest(reltuples, 0)::bigint FROM pg_class WHERE oid = 'profiles'::regclass"};
constexpr PostgresStatement ALL_PROFILES{"all_profiles",
                                         "SELECT id, name, avatar_url, score FROM profiles LIMIT $1"};
// Each row is kept with the given percent chance; the sampled rows come out in random order.
constexpr PostgresStatement SAMPLE_PROFILES{
    "sample_profiles",
    "SELECT id, name, avatar_url, score FROM profiles TABLESAMPLE BERNOULLI ($1) ORDER BY random() LIMIT $2"};
// `excluded` is the row the insert proposed, so one statement serves both new and known ids, and
// the later write wins in every column but the id.
constexpr PostgresStatement UPSERT_PROFILE{
    "upsert_profile",
    "INSERT INTO profiles(id, name, avatar_url, score, updated_at) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (id) DO UPDATE SET name = excluded.name, avatar_url = excluded.avatar_url, "
    "score = excluded.score, updated_at = excluded.updated_at"};
// There is no ON CONFLICT here: a duplicate id or token hash fails the statement.
constexpr PostgresStatement INSERT_USER{"insert_user",
                                        "INSERT INTO local_users(id, first_name, token_hash, created_at, "
                                        "last_used_at) VALUES ($1, $2, $3, $4, $5)"};
// With 500 stored, a late touch of 400 leaves 500. An unknown id updates no row and is not an
// error.
constexpr PostgresStatement TOUCH_USER{
    "touch_user", "UPDATE local_users SET last_used_at = greatest(last_used_at, $2) WHERE id = $1"};
// The comparison is strict: a user last used exactly at $1 stays.
constexpr PostgresStatement SWEEP_USERS{"sweep_users", "DELETE FROM local_users WHERE last_used_at < $1"};
constexpr PostgresStatement MARK_HEALTHY{"mark_healthy",
                                         "UPDATE store_health SET checked_at = $1 WHERE id = 1"};

constexpr auto CONNECT_BACKOFF = std::chrono::seconds(1);

// Wall-clock time, because these values are stored and compared across restarts and nodes; a
// steady clock has no shared epoch.
std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Columns are read by position, so every SELECT whose rows come here must list id, name,
// avatar_url, score in that order.
Profile profileAt(const PostgresResult& rows, int row) {
  return {rows.text(row, 0), rows.text(row, 1), rows.text(row, 2), rows.integer(row, 3)};
}

}  // namespace

class PostgresProfileStore::Writer : public GroupCommitTarget {
 public:
  Writer(PostgresProfileStore& store) : mStore(store), mDb(store.mOptions.url, store.mDescribed) {}

  PostgresConnection& db() { return mDb; }

  // A session the server ended while idle (a restart, an operator) shows only when used: nothing is done
  // yet in the transaction, so it is opened again on a new session.
  void begin() override {
    if (mDb.broken()) mDb.reconnect();
    try {
      mDb.execute("BEGIN");
    } catch (const StoreError&) {
      // An error on a live session is the server's real answer and is passed on; reconnecting is
      // for a lost session.
      if (!mDb.broken()) throw;
      mDb.reconnect();
      mDb.execute("BEGIN");
    }
  }
  void execute(std::string_view sql) override { mDb.execute(sql); }
  void commit() override { mDb.execute("COMMIT"); }
  void rollbackQuietly() override { mDb.rollbackQuietly(); }

  void apply(const StoreWrite& write, std::int64_t now) override {
    if (const auto* profile = std::get_if<Profile>(&write.record)) {
      mDb.run(UPSERT_PROFILE, {profile->id, profile->name, profile->avatarUrl, std::to_string(profile->score),
                               std::to_string(now)});
    } else if (const auto* user = std::get_if<LocalUser>(&write.record)) {
      // A `lastUsedAt` of 0 means unset and becomes `now`; stored as 0, the login would fall to
      // the first sweep with a positive cutoff.
      mDb.run(INSERT_USER, {user->id, user->firstName, user->tokenHash, std::to_string(now),
                            std::to_string(user->lastUsedAt != 0 ? user->lastUsedAt : now)});
    } else if (const auto* touch = std::get_if<TouchLocalUser>(&write.record)) {
      mDb.run(TOUCH_USER, {touch->id, std::to_string(touch->at)});
    } else {
      mDb.run(SWEEP_USERS, {std::to_string(std::get<SweepLocalUsers>(write.record).before)});
    }
  }

  // Any commit counts, even one that held logins alone, since the written records are not
  // inspected.
  void committed(const std::vector<StoreWrite>&, const std::vector<char>&) override { ++mStore.mGeneration; }

  // Opens its own transaction, so it must not be called inside another. `begin` stays outside the
  // try because its failure leaves nothing to roll back.
  void probe() override {
    begin();
    try {
      mDb.run(MARK_HEALTHY, {std::to_string(unixSeconds())});
      mDb.execute("COMMIT");
    } catch (const StoreError&) {
      mDb.rollbackQuietly();
      throw;
    }
  }

 private:
  PostgresProfileStore& mStore;
  PostgresConnection mDb;
};

PostgresProfileStore::PostgresProfileStore(PostgresStoreOptions options)
    : mOptions(std::move(options)),
      mDescribed(describePostgresAddress(mOptions.url)),
      mRandom([this](std::uint64_t generation) { return takeSample(generation); }, mOptions.sampleMaxAge) {
  // Outside the try blocks, since a failed connection already throws a StoreError that names the
  // server.
  mWriter = std::make_unique<Writer>(*this);
  try {
    PostgresSchema::migrate(mWriter->db(), mOptions.seedProfiles);
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + mDescribed + " cannot be opened: " + error.what());
  }
  try {
    mWriter->probe();
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + mDescribed + " cannot be written: " + error.what());
  }
  std::fprintf(stderr, "[info] store: profiles in PostgreSQL at %s\n", mDescribed.c_str());
  startWriter(*mWriter, mOptions.maxBatch, mOptions.healthProbeInterval);
}

// The writer must have stopped before the members go: `mWriter` is destroyed as soon as this body
// ends, ahead of the base class.
PostgresProfileStore::~PostgresProfileStore() {
  close();
}

// `pooled` tells the caller whether the connection sat idle and may have gone stale.
std::unique_ptr<PostgresConnection> PostgresProfileStore::leaseReader(bool& pooled) {
  {
    std::lock_guard lock(mReadersMutex);
    if (!mIdleReaders.empty()) {
      auto reader = std::move(mIdleReaders.back());
      mIdleReaders.pop_back();
      pooled = true;
      return reader;
    }
    // Checked after the idle list, so the back-off holds up new connections but not reads that
    // find an idle one.
    if (std::chrono::steady_clock::now() < mConnectRefusedUntil) throw StoreError(mConnectFailure);
  }
  // The lock is released by now, so a slow connect does not block other readers.
  pooled = false;
  try {
    return std::make_unique<PostgresConnection>(mOptions.url, mDescribed);
  } catch (const StoreError& error) {
    std::lock_guard lock(mReadersMutex);
    mConnectRefusedUntil = std::chrono::steady_clock::now() + CONNECT_BACKOFF;
    mConnectFailure = error.what();
    throw;
  }
}

void PostgresProfileStore::giveBack(std::unique_ptr<PostgresConnection> reader) {
  // A lost connection is closed here as `reader` goes out of scope.
  if (reader->broken()) return;
  std::lock_guard lock(mReadersMutex);
  mIdleReaders.push_back(std::move(reader));
}

// `read` may run twice, so it must have no side effects, and its result must not refer to the
// connection, which another thread may lease after `giveBack`.
template <typename Read>
auto PostgresProfileStore::withReader(Read&& read) {
  for (int attempt = 0;; ++attempt) {
    bool pooled = false;
    auto reader = leaseReader(pooled);
    try {
      auto result = read(*reader);
      giveBack(std::move(reader));
      return result;
    } catch (const StoreError&) {
      // Asked before `giveBack` moves the reader away.
      const bool lost = reader->broken();
      giveBack(std::move(reader));
      if (!(lost && pooled && attempt == 0)) throw;
    }
  }
}

std::optional<Profile> PostgresProfileStore::findProfile(std::string_view id) {
  return withReader([&](PostgresConnection& db) -> std::optional<Profile> {
    auto rows = db.run(FIND_PROFILE, {std::string(id)});
    if (rows.rows() == 0) return std::nullopt;
    return profileAt(rows, 0);
  });
}

std::vector<Profile> PostgresProfileStore::randomProfiles(std::string_view excludedId, int count) {
  return mRandom.pick(excludedId, count, mGeneration.load());
}

ProfileSample PostgresProfileStore::takeSample(std::uint64_t generation) {
  // Taken before the query, so a slow read makes the sample look older, not fresher.
  const auto takenAt = std::chrono::steady_clock::now();
  return withReader([&](PostgresConnection& db) {
    const auto limit = std::to_string(ProfileSample::LIMIT);
    const auto estimate = db.run(ESTIMATE_PROFILES, {}).integer(0, 0);
    // A small table (or one not counted yet) is read whole; a large one is sampled with some margin, so
    // the sample is nearly always full.
    const double percent = estimate > 0 ? 150.0 * ProfileSample::LIMIT / static_cast<double>(estimate) : 100;
    auto rows = percent >= 100 ? db.run(ALL_PROFILES, {limit})
                               : db.run(SAMPLE_PROFILES, {std::to_string(percent), limit});
    std::vector<Profile> profiles;
    profiles.reserve(static_cast<std::size_t>(rows.rows()));
    for (int row = 0; row < rows.rows(); ++row) profiles.push_back(profileAt(rows, row));
    // `generation` dates from before the read, so a commit landing meanwhile leaves this sample
    // marked as older.
    return ProfileSample(std::move(profiles), generation, takenAt);
  });
}

std::optional<LocalUser> PostgresProfileStore::findLocalUserByTokenHash(std::string_view tokenHash) {
  return withReader([&](PostgresConnection& db) -> std::optional<LocalUser> {
    auto rows = db.run(FIND_USER, {std::string(tokenHash)});
    // The column is unique, so there is one row at most.
    if (rows.rows() == 0) return std::nullopt;
    return LocalUser{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.integer(0, 3)};
  });
}

}  // namespace rummy::store
