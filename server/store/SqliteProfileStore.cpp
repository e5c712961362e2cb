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

// A snapshot for random picks is renewed once profiles changed and it is SAMPLE_MIN_AGE old, and in any
// case at SAMPLE_MAX_AGE, so a large table's sample rotates.
constexpr auto SAMPLE_MIN_AGE = std::chrono::milliseconds(100);
constexpr auto SAMPLE_MAX_AGE = std::chrono::seconds(10);

constexpr const char* PROFILE_COLUMNS = "id, name, avatar_url, score";

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::mt19937_64& threadRandom() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return random;
}

// One statement looks up SAMPLE_SIZE random rowids at once: each statement costs a read transaction.
constexpr int SAMPLE_SIZE = 12;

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
  SqliteStatement& statement;
  ~StatementScope() { statement.reset(); }
};

struct SqliteProfileStore::Writer {
  SqliteDatabase db;
  SqliteStatement upsertProfile;
  SqliteStatement insertUser;
  SqliteStatement touchUser;
  SqliteStatement sweepUsers;
  SqliteStatement markHealthy;
  SqliteStatement maxRowid;

  Writer(const SqliteStoreOptions& options)
      : db(options.path, true, options.busyTimeoutMs),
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
};

SqliteProfileStore::SqliteProfileStore(SqliteStoreOptions options) : mOptions(std::move(options)) {
  const std::string& path = mOptions.path;
  refuseUnwritable(path);
  std::error_code ignored;
  const bool existed = std::filesystem::exists(path, ignored);
  if (existed && std::filesystem::file_size(path, ignored) == 0 && !mOptions.initialiseExisting)
    throw StoreError(lostData(path));
  bool blank = false;
  bool readOnly = false;
  try {
    // Migrate on a connection of its own: the writer's statements can only be prepared once the tables exist.
    SqliteDatabase db(path, true, mOptions.busyTimeoutMs);
    readOnly = sqlite3_db_readonly(db.handle(), "main") == 1;
    blank = existed && !mOptions.initialiseExisting && SqliteSchema::isBlank(db);
    if (!readOnly && !blank) SqliteSchema::migrate(db, mOptions.seedProfiles);
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + path + " cannot be opened: " + error.what());
  }
  if (readOnly)
    throw StoreError("the profile store " + path + " can only be read; it must be writable by this user");
  if (blank) throw StoreError(lostData(path));
  mWriter = std::make_unique<Writer>(mOptions);
  try {
    probe();
  } catch (const StoreError& error) {
    throw StoreError("the profile store " + path + " cannot be written: " + error.what());
  }
  mMaxRowid = mWriter->readMaxRowid();
  mWriterThread = std::thread([this] { writerLoop(); });
}

SqliteProfileStore::~SqliteProfileStore() {
  close();
}

std::optional<Profile> SqliteProfileStore::findProfile(std::string_view id) {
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
  return currentSample()->pick(excludedId, count, threadRandom());
}

std::shared_ptr<const ProfileSample> SqliteProfileStore::currentSample() {
  auto isFresh = [this](const std::shared_ptr<const ProfileSample>& sample) {
    if (!sample) return false;
    auto age = std::chrono::steady_clock::now() - sample->takenAt();
    bool changed = sample->generation() != mGeneration.load();
    return age < SAMPLE_MAX_AGE && (!changed || age < SAMPLE_MIN_AGE);
  };
  std::shared_ptr<const ProfileSample> sample;
  {
    std::lock_guard lock(mSampleMutex);
    sample = mSample;
  }
  if (isFresh(sample)) return sample;
  // One thread takes the new snapshot; the others keep answering from the old one meanwhile.
  std::unique_lock refreshing(mSampleRefreshMutex, std::defer_lock);
  if (sample) {
    if (!refreshing.try_lock()) return sample;
  } else {
    refreshing.lock();
  }
  {
    std::lock_guard lock(mSampleMutex);
    sample = mSample;
  }
  if (isFresh(sample)) return sample;
  auto fresh = std::make_shared<const ProfileSample>(takeSample());
  std::lock_guard lock(mSampleMutex);
  mSample = fresh;
  return fresh;
}

ProfileSample SqliteProfileStore::takeSample() {
  auto generation = mGeneration.load();
  auto takenAt = std::chrono::steady_clock::now();
  ReaderLease reader(*this);
  std::vector<Profile> profiles;
  auto maxRowid = mMaxRowid.load();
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
  for (std::size_t round = 0;
       round < 2 * ProfileSample::LIMIT / SAMPLE_SIZE && profiles.size() < ProfileSample::LIMIT; ++round) {
    StatementScope scope{sample};
    for (int i = 0; i < SAMPLE_SIZE; ++i) sample.bind(i + 1, pick(random));
    while (sample.step()) {
      Profile profile = profileFrom(sample);
      if (seen.insert(profile.id).second) profiles.push_back(std::move(profile));
    }
  }
  return {std::move(profiles), generation, takenAt};
}

std::optional<LocalUser> SqliteProfileStore::findLocalUserByTokenHash(std::string_view tokenHash) {
  ReaderLease reader(*this);
  StatementScope scope{reader->findUser};
  reader->findUser.bind(1, tokenHash);
  if (!reader->findUser.step()) return std::nullopt;
  return LocalUser{reader->findUser.text(0), reader->findUser.text(1), reader->findUser.text(2),
                   reader->findUser.integer(3)};
}

void SqliteProfileStore::saveProfile(Profile profile, WriteDone done) {
  enqueue({std::move(profile), std::move(done)});
}

void SqliteProfileStore::addLocalUser(LocalUser user, WriteDone done) {
  enqueue({std::move(user), std::move(done)});
}

void SqliteProfileStore::touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) {
  enqueue({Touch{std::move(id), unixSeconds}, std::move(done)});
}

void SqliteProfileStore::removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) {
  enqueue({Sweep{unixSeconds}, std::move(done)});
}

void SqliteProfileStore::enqueue(PendingWrite write) {
  {
    std::lock_guard lock(mQueueMutex);
    if (!mClosing) {
      mQueue.push_back(std::move(write));
      mQueueReady.notify_one();
      return;
    }
  }
  ++mFailedWrites;
  if (write.done) write.done(false);
}

void SqliteProfileStore::writerLoop() {
  std::vector<PendingWrite> batch;
  for (;;) {
    {
      std::unique_lock lock(mQueueMutex);
      const bool woken = mQueueReady.wait_for(lock, mOptions.healthProbeInterval,
                                              [this] { return !mQueue.empty() || mClosing; });
      if (!woken) {
        lock.unlock();
        try {
          probe();
          setWriteProblem({});
        } catch (const StoreError& error) {
          setWriteProblem(error.what());
        }
        continue;
      }
      if (mQueue.empty()) return;
      while (!mQueue.empty() && batch.size() < mOptions.maxBatch) {
        batch.push_back(std::move(mQueue.front()));
        mQueue.pop_front();
      }
    }
    commit(batch);
    batch.clear();
  }
}

void SqliteProfileStore::commit(std::vector<PendingWrite>& batch) {
  std::vector<char> applied(batch.size(), 0);
  auto& db = mWriter->db;
  bool committed = false;
  try {
    db.execute("BEGIN IMMEDIATE");
    auto now = unixSeconds();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // A savepoint per write: one refused write (a duplicate token, say) leaves the others in the commit.
      db.execute("SAVEPOINT one_write");
      try {
        apply(batch[i], now);
        db.execute("RELEASE one_write");
        applied[i] = 1;
      } catch (const StoreError& error) {
        std::fprintf(stderr, "[warn] store: write refused: %s\n", error.what());
        db.execute("ROLLBACK TO one_write");
        db.execute("RELEASE one_write");
      }
    }
    db.execute("COMMIT");
    committed = true;
    setWriteProblem({});
  } catch (const StoreError& error) {
    std::fprintf(stderr, "[error] store: commit of %zu writes failed: %s\n", batch.size(), error.what());
    db.rollbackQuietly();
    setWriteProblem(error.what());
  }
  if (committed) {
    // Before any completion runs, so a client that got its answer reads its own write.
    std::vector<Profile> written;
    for (std::size_t i = 0; i < batch.size(); ++i)
      if (auto* profile = std::get_if<Profile>(&batch[i].record); profile && applied[i])
        written.push_back(*profile);
    mCache.committed(written);
    try {
      mMaxRowid = mWriter->readMaxRowid();
    } catch (const StoreError& error) {
      std::fprintf(stderr, "[warn] store: cannot read the profile count: %s\n", error.what());
    }
    ++mGeneration;
  }
  ++mCommits;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    bool durable = committed && applied[i];
    ++(durable ? mWrites : mFailedWrites);
    if (batch[i].done) batch[i].done(durable);
  }
}

void SqliteProfileStore::apply(const PendingWrite& write, std::int64_t now) {
  if (const auto* profile = std::get_if<Profile>(&write.record)) {
    auto& s = mWriter->upsertProfile;
    StatementScope scope{s};
    s.bind(1, profile->id);
    s.bind(2, profile->name);
    s.bind(3, profile->avatarUrl);
    s.bind(4, profile->score);
    s.bind(5, now);
    s.step();
  } else if (const auto* user = std::get_if<LocalUser>(&write.record)) {
    auto& s = mWriter->insertUser;
    StatementScope scope{s};
    s.bind(1, user->id);
    s.bind(2, user->firstName);
    s.bind(3, user->tokenHash);
    s.bind(4, now);
    s.bind(5, user->lastUsedAt != 0 ? user->lastUsedAt : now);
    s.step();
  } else if (const auto* touch = std::get_if<Touch>(&write.record)) {
    auto& s = mWriter->touchUser;
    StatementScope scope{s};
    s.bind(1, touch->id);
    s.bind(2, touch->at);
    s.step();
  } else {
    auto& s = mWriter->sweepUsers;
    StatementScope scope{s};
    s.bind(1, std::get<Sweep>(write.record).before);
    s.step();
  }
}

void SqliteProfileStore::probe() {
  auto& db = mWriter->db;
  try {
    db.execute("BEGIN IMMEDIATE");
    {
      StatementScope scope{mWriter->markHealthy};
      mWriter->markHealthy.bind(1, unixSeconds());
      mWriter->markHealthy.step();
    }
    db.execute("COMMIT");
  } catch (const StoreError&) {
    db.rollbackQuietly();
    throw;
  }
}

void SqliteProfileStore::setWriteProblem(std::string problem) {
  std::lock_guard lock(mProblemMutex);
  if (problem == mWriteProblem) return;
  if (problem.empty())
    std::fprintf(stderr, "[info] store: writes work again\n");
  else
    std::fprintf(stderr, "[error] store: cannot write: %s\n", problem.c_str());
  mWriteProblem = std::move(problem);
}

std::string SqliteProfileStore::writeProblem() const {
  std::lock_guard lock(mProblemMutex);
  return mWriteProblem;
}

StoreCounters SqliteProfileStore::counters() const {
  return {mWrites.load(), mFailedWrites.load(), mCommits.load()};
}

void SqliteProfileStore::close() {
  {
    std::lock_guard lock(mQueueMutex);
    if (mClosing) return;
    mClosing = true;
  }
  mQueueReady.notify_all();
  if (mWriterThread.joinable()) mWriterThread.join();
}

}  // namespace rummy::store
