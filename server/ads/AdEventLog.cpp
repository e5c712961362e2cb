/*
 * Callers queue events through `record`, and one writer thread takes them in batches, inserts each
 * batch in a single transaction and then reports the shared outcome to every completion. When the
 * queue is idle the same thread expires old rows. The constructor uses the database before that
 * thread starts, so the statements need no lock; only the problem text, read from other threads,
 * has a mutex.
 */
#include "ads/AdEventLog.h"

#include <chrono>
#include <cstdio>

#include "store/ProfileStore.h"

namespace rummy::ads {

namespace {

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

AdEventLog::AdEventLog(const std::string& path)
    : mDb(path, false, BUSY_TIMEOUT_MS),
      mInsert(mDb.handle(),
              "INSERT INTO ad_events(creative_id, kind, event, player_id, created_at) VALUES(?1, ?2, ?3, ?4, "
              "?5)"),
      mExpire(mDb.handle(), "DELETE FROM ad_events WHERE created_at < ?1") {
  // `sweep` catches its store error and leaves the text in `mWriteProblem`, which is how a failure
  // is noticed here. Throwing before the thread starts leaves none to join.
  sweep();
  if (!mWriteProblem.empty())
    throw store::StoreError("the advert store " + path + " cannot be written: " + mWriteProblem);
  mWriter = std::thread([this] { writerLoop(); });
}

AdEventLog::~AdEventLog() {
  close();
}

void AdEventLog::record(AdEventRecord record, Done done) {
  Pending pending{std::move(record), std::move(done)};
  // A refused record completes with false on the caller's own thread, before `record` returns.
  if (mQueue.push(pending)) return;
  ++mFailedWrites;
  pending.done(false);
}

void AdEventLog::close() {
  // Once joined, the thread is no longer joinable, so the destructor can call this again after an
  // explicit close.
  if (mQueue.close() && mWriter.joinable()) mWriter.join();
}

void AdEventLog::writerLoop() {
  std::vector<Pending> batch;
  using Taken = store::BatchQueue<Pending>::Taken;
  for (Taken taken; (taken = mQueue.take(batch, SWEEP_INTERVAL)) != Taken::Closed;) {
    if (taken == Taken::Idle) {
      sweep();
      continue;
    }
    commit(batch);
    batch.clear();
  }
}

void AdEventLog::commit(std::vector<Pending>& batch) {
  // One timestamp serves the whole batch: rows carry the commit's time, not that of `record`.
  const auto now = unixSeconds();
  bool committed = false;
  try {
    // Takes the write lock up front, so waiting for another writer happens here rather than at the
    // first insert.
    mDb.execute("BEGIN IMMEDIATE");
    for (const Pending& pending : batch) {
      mInsert.bind(1, pending.record.creativeId);
      mInsert.bind(2, nameOf(pending.record.kind));
      mInsert.bind(3, nameOf(pending.record.event));
      mInsert.bind(4, pending.record.playerId);
      mInsert.bind(5, static_cast<std::int64_t>(now));
      mInsert.step();
      mInsert.reset();
    }
    mDb.execute("COMMIT");
    committed = true;
  } catch (const store::StoreError& error) {
    mInsert.reset();
    std::fprintf(stderr, "[error] ads: commit of %zu events failed: %s\n", batch.size(), error.what());
    mDb.rollbackQuietly();
    setWriteProblem(error.what());
  }
  if (committed) setWriteProblem({});
  ++mCommits;
  if (!committed) mFailedWrites += batch.size();
  // Runs after the outcome is settled. If the second of three inserts fails, all three are rolled
  // back, counted as failed and told false.
  for (Pending& pending : batch) pending.done(committed);
}

void AdEventLog::sweep() {
  try {
    mDb.execute("BEGIN IMMEDIATE");
    // Thirty days are 2,592,000 seconds; a row exactly that old is kept, since the comparison is
    // strict.
    mExpire.bind(1, unixSeconds() - std::chrono::duration_cast<std::chrono::seconds>(RETENTION).count());
    mExpire.step();
    mExpire.reset();
    mDb.execute("COMMIT");
    setWriteProblem({});
  } catch (const store::StoreError& error) {
    mExpire.reset();
    mDb.rollbackQuietly();
    setWriteProblem(error.what());
  }
}

std::string AdEventLog::writeProblem() const {
  std::lock_guard lock(mProblemMutex);
  return mWriteProblem.empty() ? std::string() : "advert store cannot write: " + mWriteProblem;
}

void AdEventLog::setWriteProblem(std::string problem) {
  std::lock_guard lock(mProblemMutex);
  mWriteProblem = std::move(problem);
}

}  // namespace rummy::ads
