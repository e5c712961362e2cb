/*
 * Keeps profiles and local users in one SQLite file, with a single writing connection and a pool
 * of reading ones. The constructor checks the file, migrates it, proves that a write works and
 * then passes the writer to startWriter; writes go through begin, apply and commit. After a
 * commit, committed updates the cache, the largest rowid and the generation that reads consult. A
 * profile lookup tries the cache before it leases a reader, and random picks come from a snapshot
 * that takeSample builds when the old one is stale.
 */
#include "store/SqliteProfileStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <unordered_set>

#include "store/SqliteSchema.h"

namespace rummy::store {
namespace {

// A snapshot for random picks is renewed at this age in any case, so a large table's sample rotates.
constexpr auto SAMPLE_MAX_AGE = std::chrono::seconds(10);

// The order matters: profileFrom reads these columns by position, from 0 for id to 3 for score.
constexpr const char* PROFILE_COLUMNS = "id, name, avatar_url, score";

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One statement looks up SAMPLE_SIZE random rowids at once: each statement costs a read transaction.
constexpr int SAMPLE_SIZE = 12;

// Gives ?1, ?2 and so on up to ?12, numbered from 1 to match the bind calls in takeSample.
std::string sampleParameters() {
  std::string out;
  for (int i = 0; i < SAMPLE_SIZE; ++i) out += (i ? ", ?" : "?") + std::to_string(i + 1);
  return out;
}

Profile profileFrom(const SqliteStatement& row) {
  return {row.text(0), row.text(1), row.text(2), row.integer(3)};
}

std::string lostData(const std::string& path) {
  return "the profile store " + path +
         " exists but holds no data (it may have lost it); restore it from a backup, or start with "
         "--init-store to set up a new store there";
}

// SQLite would open such a file read-only, or fail with a bare "unable to open database file"; say which
// of the file and its folder is in the way (the folder holds the journal files beside the store).
void refuseUnwritable(const std::string& path) {
  const std::filesystem::path file(path);
  // A bare file name such as store.db has no parent path, so the current folder is the one
  // checked.
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ignored;
  // With the effective user's rights, which are the ones the store will write with.
  if (std::filesystem::exists(file, ignored) && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
    throw StoreError("the profile store " + path + " cannot be written (" + std::strerror(errno) +
                     "); it must be writable by this user");
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
    throw StoreError("the folder " + folder.string() + " of the profile store cannot be written (" +
                     std::strerror(errno) + "); the store and its journal files are kept there");
}

}  // namespace

// A reading connection with its statements prepared once. The connection is declared first, so it
// is destroyed last, after its statements are finalised. It never creates the file.
struct SqliteProfileStore::Reader {
  SqliteDatabase db;
  SqliteStatement findProfile;
  SqliteStatement allProfiles;
  SqliteStatement randomSample;
  SqliteStatement findUser;

  Reader(const SqliteStoreOptions& options)
      : db(options.path, false, options.busyTimeoutMs),
        findProfile(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS + " FROM profiles WHERE id = ?1"),
        allProfiles(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS + " FROM profiles"),
        randomSample(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS +
                                      " FROM profiles WHERE rowid IN (" + sampleParameters() + ")"),
        findUser(db.handle(),
                 "SELECT id, first_name, token_hash, last_used_at FROM local_users WHERE token_hash = ?1") {}
};

// Hands a pooled connection to one read and gives it back afterwards, also when the read throws.
class SqliteProfileStore::ReaderLease {
 public:
  explicit ReaderLease(SqliteProfileStore& store) : mStore(store) {
    {
      std::lock_guard lock(store.mReadersMutex);
      if (!store.mIdleReaders.empty()) {
        mReader = std::move(store.mIdleReaders.back());
        store.mIdleReaders.pop_back();
      }
    }
    // Opened outside the lock, so other reads are not held up meanwhile. The pool therefore grows
    // to the largest number of reads that ran at once.
    if (!mReader) mReader = std::make_unique<Reader>(store.mOptions);
  }
  ~ReaderLease() {
    std::lock_guard lock(mStore.mReadersMutex);
    mStore.mIdleReaders.push_back(std::move(mReader));
  }
  Reader* operator->() const { return mReader.get(); }

 private:
  SqliteProfileStore& mStore;
  std::unique_ptr<Reader> mReader;
};

// Statements reset themselves when a read is done, so a pooled connection never holds a read snapshot
// open (which would stop WAL checkpoints) or keeps old bindings.
struct StatementScope {
  // Declare it after the ReaderLease: it is then destroyed first, and the statement is reset
  // before another thread can lease the connection.
  SqliteStatement& statement;
  ~StatementScope() { statement.reset(); }
};

struct SqliteProfileStore::Writer : GroupCommitTarget {
  SqliteProfileStore& mStore;
  SqliteDatabase db;
  // Updating in place on a conflict keeps the row's rowid. INSERT OR REPLACE would give it a new
  // one and leave gaps in the range that takeSample draws from.
  SqliteStatement upsertProfile;
  SqliteStatement insertUser;
  // max keeps the time from going back: with 200 stored, a touch at 150 leaves 200.
  SqliteStatement touchUser;
  SqliteStatement sweepUsers;
  SqliteStatement markHealthy;
  SqliteStatement maxRowid;

  Writer(SqliteProfileStore& store)
      : mStore(store),
        db(store.mOptions.path, true, store.mOptions.busyTimeoutMs),
        upsertProfile(
            db.handle(),
            "INSERT INTO profiles(id, name, avatar_url, score, updated_at) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, avatar_url = excluded.avatar_url, "
            "score = excluded.score, updated_at = excluded.updated_at"),
        insertUser(db.handle(),
                   "INSERT INTO local_users(id, first_name, token_hash, created_at, last_used_at) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)"),
        touchUser(db.handle(), "UPDATE local_users SET last_used_at = max(last_used_at, ?2) WHERE id = ?1"),
        sweepUsers(db.handle(), "DELETE FROM local_users WHERE last_used_at < ?1"),
        markHealthy(db.handle(), "UPDATE store_health SET checked_at = ?1 WHERE id = 1"),
        maxRowid(db.handle(), "SELECT coalesce(max(rowid), 0) FROM profiles") {}

  std::int64_t readMaxRowid() {
    StatementScope scope{maxRowid};
    return maxRowid.step() ? maxRowid.integer(0) : 0;
  }

  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here under the
  // busy time-out and not in the middle of a batch.
  void begin() override { db.execute("BEGIN IMMEDIATE"); }
  void execute(std::string_view sql) override { db.execute(sql); }
  void commit() override { db.execute("COMMIT"); }
  void rollbackQuietly() override { db.rollbackQuietly(); }

  // Runs one write inside the open transaction. A new kind of record needs its own branch: the
  // last one takes whatever is left for a SweepLocalUsers, and std::get throws for any other type.
  void apply(const StoreWrite& write, std::int64_t now) override {
    if (const auto* profile = std::get_if<Profile>(&write.record)) {
      auto& s = upsertProfile;
      StatementScope scope{s};
      s.bind(1, profile->id);
      s.bind(2, profile->name);
      s.bind(3, profile->avatarUrl);
      s.bind(4, profile->score);
      s.bind(5, now);
      s.step();
    } else if (const auto* user = std::get_if<LocalUser>(&write.record)) {
      auto& s = insertUser;
      StatementScope scope{s};
      s.bind(1, user->id);
      s.bind(2, user->firstName);
      s.bind(3, user->tokenHash);
      s.bind(4, now);
      // A lastUsedAt of 0 means not set; the user then counts as last used now, so that a sweep
      // does not take the new row for a very old one.
      s.bind(5, user->lastUsedAt != 0 ? user->lastUsedAt : now);
      s.step();
    } else if (const auto* touch = std::get_if<TouchLocalUser>(&write.record)) {
      auto& s = touchUser;
      StatementScope scope{s};
      s.bind(1, touch->id);
      s.bind(2, touch->at);
      s.step();
    } else {
      auto& s = sweepUsers;
      StatementScope scope{s};
      s.bind(1, std::get<SweepLocalUsers>(write.record).before);
      s.step();
    }
  }

  // Refused writes have a zero in applied and stay out of the cache. Batch order is kept, so if
  // one profile was saved twice, the later value ends up in the cache as it does in the table.
  void committed(const std::vector<StoreWrite>& batch, const std::vector<char>& applied) override {
    std::vector<Profile> written;
    for (std::size_t i = 0; i < batch.size(); ++i)
      if (auto* profile = std::get_if<Profile>(&batch[i].record); profile && applied[i])
        written.push_back(*profile);
    mStore.mCache.committed(written);
    try {
      mStore.mMaxRowid = readMaxRowid();
    } catch (const StoreError& error) {
      // The commit already stands, so this failure is only logged. The previous largest rowid
      // stays in use, and random draws miss the newest rows until a later commit reads it again.
      std::fprintf(stderr, "[warn] store: cannot read the profile count: %s\n", error.what());
    }
    // Raised after the largest rowid is stored, so a sample taken for the new generation draws
    // from the new range.
    ++mStore.mGeneration;
  }

  // Proves that the database takes writes by committing a real one. The error is passed on after
  // the rollback, so the connection is left without an open transaction.
  void probe() override {
    try {
      db.execute("BEGIN IMMEDIATE");
      {
        StatementScope scope{markHealthy};
        markHealthy.bind(1, unixSeconds());
        markHealthy.step();
      }
      db.execute("COMMIT");
    } catch (const StoreError&) {
      db.rollbackQuietly();
      throw;
    }
  }
};

SqliteProfileStore::SqliteProfileStore(SqliteStoreOptions options)
    : mOptions(std::move(options)),
      mRandom([this](std::uint64_t generation) { return takeSample(generation); }, SAMPLE_MAX_AGE) {
  const std::string& path = mOptions.path;
  refuseUnwritable(path);
  std::error_code ignored;
  const bool existed = std::filesystem::exists(path, ignored);
  // An absent file passes as a new store; only an existing empty one is taken for lost data. This
  // is tested before SQLite opens the file and can write to it.
  if (existed && std::filesystem::file_size(path, ignored) == 0 && !mOptions.initialiseExisting)
    throw StoreError(lostData(path));
  bool blank = false;
  bool readOnly = false;
  try {
    // Migrate on a connection of its own: the writer's statements can only be prepared once the tables exist.
    SqliteDatabase db(path, true, mOptions.busyTimeoutMs);
    readOnly = sqlite3_db_readonly(db.handle(), "main") == 1;
    // A file that this open has just created is blank too, so only one that existed before is
    // asked.
    blank = existed && !mOptions.initialiseExisting && SqliteSchema::isBlank(db);
    if (!readOnly && !blank) SqliteSchema::migrate(db, mOptions.seedProfiles);
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + path + " cannot be opened: " + error.what());
  }
  // Thrown outside the try block, so that the message is not wrapped in the one about a failed
  // open.
  if (readOnly)
    throw StoreError("the profile store " + path + " can only be read; it must be writable by this user");
  if (blank) throw StoreError(lostData(path));
  mWriter = std::make_unique<Writer>(*this);
  try {
    mWriter->probe();
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + path + " cannot be written: " + error.what());
  }
  // Read before startWriter, while no other thread uses the writer's connection.
  mMaxRowid = mWriter->readMaxRowid();
  startWriter(*mWriter, mOptions.maxBatch, mOptions.healthProbeInterval);
}

SqliteProfileStore::~SqliteProfileStore() {
  // Closing here stops the writing while mWriter and the members it refers to still exist.
  close();
}

std::optional<Profile> SqliteProfileStore::findProfile(std::string_view id) {
  // A cached unknown id also returns here, as an empty result, without a database read.
  if (auto cached = mCache.find(id)) return *cached;
  auto generation = mCache.generation();
  std::optional<Profile> found;
  {
    ReaderLease reader(*this);
    StatementScope scope{reader->findProfile};
    reader->findProfile.bind(1, id);
    if (reader->findProfile.step()) found = profileFrom(reader->findProfile);
  }
  mCache.fill(id, found, generation);
  return found;
}

std::vector<Profile> SqliteProfileStore::randomProfiles(std::string_view excludedId, int count) {
  return mRandom.pick(excludedId, count, mGeneration.load());
}

ProfileSample SqliteProfileStore::takeSample(std::uint64_t generation) {
  // Taken before the read, so the time the read needs counts towards the sample's age. The
  // generation is older than the read as well: a commit during it makes the sample count as
  // changed.
  auto takenAt = std::chrono::steady_clock::now();
  ReaderLease reader(*this);
  std::vector<Profile> profiles;
  auto maxRowid = mMaxRowid.load();
  // The largest rowid stands in for the row count, which saves counting the table. Up to 4096 the
  // whole table is read.
  if (maxRowid <= static_cast<std::int64_t>(ProfileSample::LIMIT)) {
    StatementScope scope{reader->allProfiles};
    while (reader->allProfiles.step()) profiles.push_back(profileFrom(reader->allProfiles));
    return {std::move(profiles), generation, takenAt};
  }
  // A large table: random rowids, SAMPLE_SIZE per statement. Rowids are dense (profiles are never
  // deleted), so nearly every draw finds a profile; repeats are dropped.
  std::uniform_int_distribution<std::int64_t> pick(1, maxRowid);
  auto& random = threadRandom();
  std::unordered_set<std::string> seen;
  auto& sample = reader->randomSample;
  // At most 8192 / 12 = 682 rounds, or 8184 draws. The limit ends the loop when repeats become
  // frequent, as in a table just over 4096 rows, and the sample may then be smaller than LIMIT.
  for (std::size_t round = 0;
       round < 2 * ProfileSample::LIMIT / SAMPLE_SIZE && profiles.size() < ProfileSample::LIMIT; ++round) {
    StatementScope scope{sample};
    for (int i = 0; i < SAMPLE_SIZE; ++i) sample.bind(i + 1, pick(random));
    while (sample.step()) {
      Profile profile = profileFrom(sample);
      // A rowid drawn twice in one statement yields one row; seen catches repeats between rounds.
      if (seen.insert(profile.id).second) profiles.push_back(std::move(profile));
    }
  }
  return {std::move(profiles), generation, takenAt};
}

std::optional<LocalUser> SqliteProfileStore::findLocalUserByTokenHash(std::string_view tokenHash) {
  // Goes to the database each time, since the cache holds profiles only.
  ReaderLease reader(*this);
  StatementScope scope{reader->findUser};
  reader->findUser.bind(1, tokenHash);
  if (!reader->findUser.step()) return std::nullopt;
  return LocalUser{reader->findUser.text(0), reader->findUser.text(1), reader->findUser.text(2),
                   reader->findUser.integer(3)};
}

}  // namespace rummy::store
