#include "store/SqliteProfileStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "store/SqliteSchema.h"

namespace rummy::store {
namespace {

// Up to this many rows a random pick sorts the table; above it, rows are sampled by rowid so the cost
// stays constant however many players the table holds.
constexpr std::int64_t SMALL_TABLE_ROWS = 256;

constexpr const char* PROFILE_COLUMNS = "id, name, avatar_url, score";

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::mt19937_64& threadRandom() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return random;
}

Profile profileFrom(const SqliteStatement& row) {
  return {row.text(0), row.text(1), row.text(2), row.integer(3)};
}

}  // namespace

struct SqliteProfileStore::Reader {
  SqliteDatabase db;
  SqliteStatement findProfile;
  SqliteStatement maxRowid;
  SqliteStatement randomSorted;
  SqliteStatement randomFrom;
  SqliteStatement findUser;

  Reader(const SqliteStoreOptions& options)
      : db(options.path, false, options.busyTimeoutMs),
        findProfile(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS + " FROM profiles WHERE id = ?1"),
        maxRowid(db.handle(), "SELECT coalesce(max(rowid), 0) FROM profiles"),
        randomSorted(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS +
                                      " FROM profiles WHERE id <> ?1 ORDER BY random() LIMIT ?2"),
        randomFrom(db.handle(), std::string("SELECT ") + PROFILE_COLUMNS +
                                    " FROM profiles WHERE rowid >= ?1 AND id <> ?2 ORDER BY rowid LIMIT 1"),
        findUser(db.handle(), "SELECT id, first_name, token_hash FROM local_users WHERE token_hash = ?1") {}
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

  Writer(const SqliteStoreOptions& options)
      : db(options.path, true, options.busyTimeoutMs),
        upsertProfile(
            db.handle(),
            "INSERT INTO profiles(id, name, avatar_url, score, updated_at) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, avatar_url = excluded.avatar_url, "
            "score = excluded.score, updated_at = excluded.updated_at"),
        insertUser(db.handle(),
                   "INSERT INTO local_users(id, first_name, token_hash, created_at) VALUES(?1, ?2, ?3, ?4)") {
  }
};

SqliteProfileStore::SqliteProfileStore(SqliteStoreOptions options) : mOptions(std::move(options)) {
  {
    // Migrate on a connection of its own: the writer's statements can only be prepared once the tables exist.
    SqliteDatabase db(mOptions.path, true, mOptions.busyTimeoutMs);
    SqliteSchema::migrate(db, mOptions.seedProfiles);
  }
  mWriter = std::make_unique<Writer>(mOptions);
  mWriterThread = std::thread([this] { writerLoop(); });
}

SqliteProfileStore::~SqliteProfileStore() {
  close();
}

std::optional<Profile> SqliteProfileStore::findProfile(std::string_view id) {
  ReaderLease reader(*this);
  StatementScope scope{reader->findProfile};
  reader->findProfile.bind(1, id);
  if (!reader->findProfile.step()) return std::nullopt;
  return profileFrom(reader->findProfile);
}

std::vector<Profile> SqliteProfileStore::randomProfiles(std::string_view excludedId, int count) {
  std::vector<Profile> result;
  if (count <= 0) return result;
  ReaderLease reader(*this);
  std::int64_t maxRowid = 0;
  {
    StatementScope scope{reader->maxRowid};
    if (reader->maxRowid.step()) maxRowid = reader->maxRowid.integer(0);
  }
  if (maxRowid <= SMALL_TABLE_ROWS) {
    StatementScope scope{reader->randomSorted};
    reader->randomSorted.bind(1, excludedId);
    reader->randomSorted.bind(2, static_cast<std::int64_t>(count));
    while (reader->randomSorted.step()) result.push_back(profileFrom(reader->randomSorted));
    return result;
  }
  std::uniform_int_distribution<std::int64_t> pick(1, maxRowid);
  // Rowids are dense (profiles are never deleted), so a few extra draws absorb the repeats.
  for (int attempt = 0; attempt < count * 4 && static_cast<int>(result.size()) < count; ++attempt) {
    StatementScope scope{reader->randomFrom};
    reader->randomFrom.bind(1, pick(threadRandom()));
    reader->randomFrom.bind(2, excludedId);
    if (!reader->randomFrom.step()) continue;
    Profile profile = profileFrom(reader->randomFrom);
    bool seen =
        std::any_of(result.begin(), result.end(), [&](const Profile& p) { return p.id == profile.id; });
    if (!seen) result.push_back(std::move(profile));
  }
  return result;
}

std::optional<LocalUser> SqliteProfileStore::findLocalUserByTokenHash(std::string_view tokenHash) {
  ReaderLease reader(*this);
  StatementScope scope{reader->findUser};
  reader->findUser.bind(1, tokenHash);
  if (!reader->findUser.step()) return std::nullopt;
  return LocalUser{reader->findUser.text(0), reader->findUser.text(1), reader->findUser.text(2)};
}

void SqliteProfileStore::saveProfile(Profile profile, WriteDone done) {
  enqueue({std::move(profile), std::move(done)});
}

void SqliteProfileStore::addLocalUser(LocalUser user, WriteDone done) {
  enqueue({std::move(user), std::move(done)});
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
      mQueueReady.wait(lock, [this] { return !mQueue.empty() || mClosing; });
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
        if (auto* profile = std::get_if<Profile>(&batch[i].record)) {
          auto& s = mWriter->upsertProfile;
          StatementScope scope{s};
          s.bind(1, profile->id);
          s.bind(2, profile->name);
          s.bind(3, profile->avatarUrl);
          s.bind(4, profile->score);
          s.bind(5, now);
          s.step();
        } else {
          const auto& user = std::get<LocalUser>(batch[i].record);
          auto& s = mWriter->insertUser;
          StatementScope scope{s};
          s.bind(1, user.id);
          s.bind(2, user.firstName);
          s.bind(3, user.tokenHash);
          s.bind(4, now);
          s.step();
        }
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
  } catch (const StoreError& error) {
    std::fprintf(stderr, "[error] store: commit of %zu writes failed: %s\n", batch.size(), error.what());
    db.rollbackQuietly();
  }
  ++mCommits;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    bool durable = committed && applied[i];
    ++(durable ? mWrites : mFailedWrites);
    if (batch[i].done) batch[i].done(durable);
  }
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
