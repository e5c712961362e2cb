#include "store/GroupCommitStore.h"

namespace rummy::store {

void GroupCommitStore::startWriter(GroupCommitTarget& target, std::size_t maxBatch,
                                   std::chrono::milliseconds probeInterval) {
  mQueue = std::make_unique<GroupCommitWriter>(target, maxBatch, probeInterval);
  mQueue->start();
}

void GroupCommitStore::saveProfile(Profile profile, WriteDone done) {
  mQueue->enqueue({std::move(profile), std::move(done)});
}

void GroupCommitStore::addLocalUser(LocalUser user, WriteDone done) {
  mQueue->enqueue({std::move(user), std::move(done)});
}

void GroupCommitStore::touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) {
  mQueue->enqueue({TouchLocalUser{std::move(id), unixSeconds}, std::move(done)});
}

void GroupCommitStore::removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) {
  mQueue->enqueue({SweepLocalUsers{unixSeconds}, std::move(done)});
}

std::string GroupCommitStore::writeProblem() const {
  return mQueue->writeProblem();
}

StoreCounters GroupCommitStore::counters() const {
  return mQueue->counters();
}

void GroupCommitStore::close() {
  if (mQueue) mQueue->close();
}

}  // namespace rummy::store
