#pragma once
// The SQLite profile store. Reads run on the caller's thread over a pool of connections (WAL lets them
// proceed while a write commits); random picks come from an in-memory snapshot (ProfileSample). Writes go to
// one writer thread that commits everything queued so far in a single transaction (GroupCommitWriter): with
// synchronous=FULL each commit costs one fsync, so concurrent writers share it.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/GroupCommitStore.h"
#include "store/ProfileCache.h"
#include "store/ProfileStore.h"
#include "store/RandomProfiles.h"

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

class SqliteProfileStore : public GroupCommitStore {
 public:
  // Opens or creates the file, migrates its schema and proves that it can write. Throws StoreError, with a
  // message for the operator, when it cannot.
  explicit SqliteProfileStore(SqliteStoreOptions options);
  ~SqliteProfileStore() override;

  std::optional<Profile> findProfile(std::string_view id) override;
  std::vector<Profile> randomProfiles(std::string_view excludedId, int count) override;
  std::optional<LocalUser> findLocalUserByTokenHash(std::string_view tokenHash) override;

 private:
  struct Reader;
  class ReaderLease;
  struct Writer;

  ProfileSample takeSample(std::uint64_t generation);

  SqliteStoreOptions mOptions;

  std::mutex mReadersMutex;
  std::vector<std::unique_ptr<Reader>> mIdleReaders;

  ProfileCache mCache{65536};
  // Highest profile rowid, kept by the writer after each commit, so a random pick needs no query for it.
  std::atomic<std::int64_t> mMaxRowid{0};
  std::atomic<std::uint64_t> mGeneration{0};  // counts commits, so a snapshot knows it may be stale
  RandomProfiles mRandom;

  std::unique_ptr<Writer> mWriter;
};

}  // namespace rummy::store
