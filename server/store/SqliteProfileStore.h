#pragma once
// The SQLite profile store. Reads run on the caller's thread over a pool of connections (WAL lets them
// proceed while a write commits); random picks come from an in-memory snapshot (ProfileSample). Writes go to
// one writer thread that commits everything queued so far in a single transaction (group commit): with
// synchronous=FULL each commit costs one fsync, so concurrent writers share it, and each completion runs only
// after its transaction is on disk.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "store/ProfileCache.h"
#include "store/ProfileSample.h"
#include "store/ProfileStore.h"
#include "store/SqliteDatabase.h"

namespace rummy::store {

struct SqliteStoreOptions {
  std::string path;
  int busyTimeoutMs = 5000;
  std::size_t maxBatch = 1024;        // writes per commit at most
  std::vector<Profile> seedProfiles;  // written only when the file is created
  // An existing file that holds nothing is refused unless this is set: it may be a store that lost its data.
  bool initialiseExisting = false;
  // The writer proves it can still write after this long without a commit.
  std::chrono::milliseconds healthProbeInterval{10000};
};

class SqliteProfileStore : public ProfileStore {
 public:
  // Opens or creates the file, migrates its schema and proves that it can write. Throws StoreError, with a
  // message for the operator, when it cannot.
  explicit SqliteProfileStore(SqliteStoreOptions options);
  ~SqliteProfileStore() override;

  std::optional<Profile> findProfile(std::string_view id) override;
  std::vector<Profile> randomProfiles(std::string_view excludedId, int count) override;
  std::optional<LocalUser> findLocalUserByTokenHash(std::string_view tokenHash) override;

  void saveProfile(Profile profile, WriteDone done) override;
  void addLocalUser(LocalUser user, WriteDone done) override;
  void touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) override;
  void removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) override;
  std::string writeProblem() const override;

  StoreCounters counters() const override;
  void close() override;

 private:
  struct Reader;
  class ReaderLease;
  struct Touch {
    std::string id;
    std::int64_t at;
  };
  struct Sweep {
    std::int64_t before;
  };
  struct PendingWrite {
    std::variant<Profile, LocalUser, Touch, Sweep> record;
    WriteDone done;
  };
  struct Writer;

  std::shared_ptr<const ProfileSample> currentSample();
  ProfileSample takeSample();
  void enqueue(PendingWrite write);
  void writerLoop();
  void commit(std::vector<PendingWrite>& batch);
  void apply(const PendingWrite& write, std::int64_t now);
  // A one-row write that shows whether the file still takes commits; throws StoreError when it does not.
  void probe();
  void setWriteProblem(std::string problem);

  SqliteStoreOptions mOptions;

  std::mutex mReadersMutex;
  std::vector<std::unique_ptr<Reader>> mIdleReaders;

  std::unique_ptr<Writer> mWriter;
  std::mutex mQueueMutex;
  std::condition_variable mQueueReady;
  std::deque<PendingWrite> mQueue;
  bool mClosing = false;
  std::thread mWriterThread;

  // Highest profile rowid, kept by the writer after each commit, so a random pick needs no query for it.
  ProfileCache mCache{65536};
  std::atomic<std::int64_t> mMaxRowid{0};
  std::atomic<std::uint64_t> mGeneration{0};  // counts commits, so a snapshot knows it may be stale

  std::mutex mSampleMutex;         // guards the pointer only
  std::mutex mSampleRefreshMutex;  // held by the one thread taking a new snapshot
  std::shared_ptr<const ProfileSample> mSample;

  mutable std::mutex mProblemMutex;
  std::string mWriteProblem;

  std::atomic<std::uint64_t> mWrites{0};
  std::atomic<std::uint64_t> mFailedWrites{0};
  std::atomic<std::uint64_t> mCommits{0};
};

}  // namespace rummy::store
