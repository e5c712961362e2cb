#pragma once
// The writer thread a store hands its writes to. It commits everything queued so far in one transaction
// (group commit): a durable commit costs one flush to disk, so concurrent writers share it, and each
// completion runs only after its transaction is committed. Each write gets a savepoint, so one refused
// write (WriteRefused: a duplicate token, say) leaves the others in the commit. After a quiet while the
// writer proves that the database still takes commits, so /healthz can tell before the next player's write
// fails.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "store/BatchQueue.h"
#include "store/ProfileStore.h"
#include "store/StoreWrite.h"

namespace rummy::store {

// The database side of the writer; every call comes from the writer thread and throws StoreError on failure.
class GroupCommitTarget {
 public:
  virtual ~GroupCommitTarget() = default;
  virtual void begin() = 0;
  // Statements without parameters: the savepoints around each write.
  virtual void execute(std::string_view sql) = 0;
  virtual void apply(const StoreWrite& write, std::int64_t unixSeconds) = 0;
  virtual void commit() = 0;
  // Ends an open transaction after a failure; a failure of the rollback itself leaves nothing to do.
  virtual void rollbackQuietly() = 0;
  // After a commit and before any completion runs, so a client that got its answer reads its own write.
  // `applied[i]` tells whether batch[i] is in the commit.
  virtual void committed(const std::vector<StoreWrite>& batch, const std::vector<char>& applied) = 0;
  // A one-row write that shows whether the database still takes commits.
  virtual void probe() = 0;
};

class GroupCommitWriter {
 public:
  GroupCommitWriter(GroupCommitTarget& target, std::size_t maxBatch, std::chrono::milliseconds probeInterval);
  ~GroupCommitWriter();
  GroupCommitWriter(const GroupCommitWriter&) = delete;
  GroupCommitWriter& operator=(const GroupCommitWriter&) = delete;

  // Starts the thread; the target must be ready for it.
  void start();
  // A closed writer answers at once with false.
  void enqueue(StoreWrite write);
  // Why the database cannot write now (the last commit or probe failed), empty when it can.
  std::string writeProblem() const;
  void setWriteProblem(std::string problem);
  StoreCounters counters() const;
  // Finishes every queued write, then refuses new ones.
  void close();

 private:
  void loop();
  void commit(std::vector<StoreWrite>& batch);

  GroupCommitTarget& mTarget;
  const std::chrono::milliseconds mProbeInterval;

  BatchQueue<StoreWrite> mQueue;
  std::thread mThread;

  mutable std::mutex mProblemMutex;
  std::string mWriteProblem;

  std::atomic<std::uint64_t> mWrites{0};
  std::atomic<std::uint64_t> mFailedWrites{0};
  std::atomic<std::uint64_t> mCommits{0};
};

}  // namespace rummy::store
