#pragma once
// The PostgreSQL profile store, shared by every rummy-server node of a deployment: profiles and the local
// identity provider's logins live in the database, so any node answers for any player and accepts a token
// another node issued. Reads run on the caller's thread over a pool of connections and always ask the
// database (another node may have just written); random picks come from a snapshot renewed every few
// seconds. Writes go to one writer thread per node that commits everything queued so far in one transaction
// (GroupCommitWriter), acknowledged once the commit is flushed.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/GroupCommitStore.h"
#include "store/PostgresConnection.h"
#include "store/ProfileStore.h"
#include "store/RandomProfiles.h"

namespace rummy::store {

struct PostgresStoreOptions {
  std::string url;                    // libpq URL, its password a secret
  std::size_t maxBatch = 1024;        // writes per commit at most
  std::vector<Profile> seedProfiles;  // written only when the tables are created
  std::chrono::milliseconds healthProbeInterval{10000};
  // Random picks see other nodes' new profiles within this time.
  std::chrono::milliseconds sampleMaxAge{2000};
};

class PostgresProfileStore : public GroupCommitStore {
 public:
  // Connects, migrates the schema and proves that it can write. Throws StoreError, with a message for the
  // operator that never holds the password, when it cannot.
  explicit PostgresProfileStore(PostgresStoreOptions options);
  ~PostgresProfileStore() override;

  // The address as logged and shown: without its password.
  const std::string& described() const { return mDescribed; }

  std::optional<Profile> findProfile(std::string_view id) override;
  std::vector<Profile> randomProfiles(std::string_view excludedId, int count) override;
  std::optional<LocalUser> findLocalUserByTokenHash(std::string_view tokenHash) override;

 private:
  class Writer;

  // Runs `read` on a pooled connection; a pooled connection that turns out lost (the database restarted
  // since it was last used) is dropped and the read is tried once more on a new one.
  template <typename Read>
  auto withReader(Read&& read);
  std::unique_ptr<PostgresConnection> leaseReader(bool& pooled);
  void giveBack(std::unique_ptr<PostgresConnection> reader);
  ProfileSample takeSample(std::uint64_t generation);

  PostgresStoreOptions mOptions;
  std::string mDescribed;

  std::mutex mReadersMutex;
  std::vector<std::unique_ptr<PostgresConnection>> mIdleReaders;
  // After a failed connection, reads fail at once for a moment instead of each holding a network thread
  // for a connection time-out while the database is down.
  std::chrono::steady_clock::time_point mConnectRefusedUntil;
  std::string mConnectFailure;

  std::atomic<std::uint64_t> mGeneration{0};  // counts this node's commits
  RandomProfiles mRandom;

  std::unique_ptr<Writer> mWriter;
};

}  // namespace rummy::store
