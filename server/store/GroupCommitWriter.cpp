#include "store/GroupCommitWriter.h"

#include <cstdio>

namespace rummy::store {
namespace {

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

GroupCommitWriter::GroupCommitWriter(GroupCommitTarget& target, std::size_t maxBatch,
                                     std::chrono::milliseconds probeInterval)
    : mTarget(target), mProbeInterval(probeInterval), mQueue(maxBatch) {}

GroupCommitWriter::~GroupCommitWriter() {
  close();
}

void GroupCommitWriter::start() {
  mThread = std::thread([this] { loop(); });
}

void GroupCommitWriter::enqueue(StoreWrite write) {
  if (mQueue.push(write)) return;
  ++mFailedWrites;
  if (write.done) write.done(false);
}

void GroupCommitWriter::loop() {
  std::vector<StoreWrite> batch;
  for (;;) {
    switch (mQueue.take(batch, mProbeInterval)) {
      case BatchQueue<StoreWrite>::Taken::Closed:
        return;
      case BatchQueue<StoreWrite>::Taken::Idle:
        try {
          mTarget.probe();
          setWriteProblem({});
        } catch (const StoreError& error) {
          setWriteProblem(error.what());
        }
        break;
      case BatchQueue<StoreWrite>::Taken::Batch:
        commit(batch);
        batch.clear();
        break;
    }
  }
}

void GroupCommitWriter::commit(std::vector<StoreWrite>& batch) {
  std::vector<char> applied(batch.size(), 0);
  bool committed = false;
  try {
    mTarget.begin();
    const auto now = unixSeconds();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      mTarget.execute("SAVEPOINT one_write");
      try {
        mTarget.apply(batch[i], now);
        mTarget.execute("RELEASE SAVEPOINT one_write");
        applied[i] = 1;
      } catch (const WriteRefused& error) {
        std::fprintf(stderr, "[warn] store: write refused: %s\n", error.what());
        mTarget.execute("ROLLBACK TO SAVEPOINT one_write");
        mTarget.execute("RELEASE SAVEPOINT one_write");
      }
    }
    mTarget.commit();
    committed = true;
    setWriteProblem({});
  } catch (const StoreError& error) {
    std::fprintf(stderr, "[error] store: commit of %zu writes failed: %s\n", batch.size(), error.what());
    mTarget.rollbackQuietly();
    setWriteProblem(error.what());
  }
  if (committed) mTarget.committed(batch, applied);
  ++mCommits;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const bool durable = committed && applied[i];
    ++(durable ? mWrites : mFailedWrites);
    if (batch[i].done) batch[i].done(durable);
  }
}

void GroupCommitWriter::setWriteProblem(std::string problem) {
  std::lock_guard lock(mProblemMutex);
  if (problem == mWriteProblem) return;
  if (problem.empty())
    std::fprintf(stderr, "[info] store: writes work again\n");
  else
    std::fprintf(stderr, "[error] store: cannot write: %s\n", problem.c_str());
  mWriteProblem = std::move(problem);
}

std::string GroupCommitWriter::writeProblem() const {
  std::lock_guard lock(mProblemMutex);
  return mWriteProblem;
}

StoreCounters GroupCommitWriter::counters() const {
  return {mWrites.load(), mFailedWrites.load(), mCommits.load()};
}

void GroupCommitWriter::close() {
  if (mQueue.close() && mThread.joinable()) mThread.join();
}

}  // namespace rummy::store
