#pragma once
// The write half of a ProfileStore whose writes go through a GroupCommitWriter: each write is queued, and
// the health and counters are the writer's. A store starts the writer once its database is ready.

#include <memory>

#include "store/GroupCommitWriter.h"
#include "store/ProfileStore.h"

namespace rummy::store {

class GroupCommitStore : public ProfileStore {
 public:
  void saveProfile(Profile profile, WriteDone done) override;
  void addLocalUser(LocalUser user, WriteDone done) override;
  void touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) override;
  void removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) override;
  std::string writeProblem() const override;
  StoreCounters counters() const override;
  void close() override;

 protected:
  // The target outlives the writer: a store's destructor calls close() before its members go.
  void startWriter(GroupCommitTarget& target, std::size_t maxBatch, std::chrono::milliseconds probeInterval);

 private:
  std::unique_ptr<GroupCommitWriter> mQueue;
};

}  // namespace rummy::store
