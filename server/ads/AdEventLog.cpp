/*
 * Stores advert events through a queue and one writer thread. record() queues an event,
 * writerLoop() takes whatever has gathered as a batch, and commit() writes it in one transaction
 * and then runs the completions.
 */
#include "ads/AdEventLog.h"

#include <chrono>
#include <cstdio>

#include "store/ProfileStore.h"

namespace rummy::ads {

AdEventLog::AdEventLog(const std::string& path)
    : mDb(path, false, 5000),
      mInsert(mDb.handle(),
              "INSERT INTO ad_events(creative_id, kind, event, player_id, created_at) VALUES(?1, ?2, ?3, ?4, "
              "?5)"),
      mWriter([this] { writerLoop(); }) {}

AdEventLog::~AdEventLog() {
  close();
}

// When the queue refuses the record, done(false) runs here on the caller's thread, before record()
// returns.
void AdEventLog::record(AdEventRecord record, Done done) {
  Pending pending{std::move(record), std::move(done)};
  if (mQueue.push(pending)) return;
  ++mFailedWrites;
  pending.done(false);
}

// The joinable() test lets the destructor call this again after an explicit close().
void AdEventLog::close() {
  if (mQueue.close() && mWriter.joinable()) mWriter.join();
}

void AdEventLog::writerLoop() {
  std::vector<Pending> batch;
  while (mQueue.take(batch) == store::BatchQueue<Pending>::Taken::Batch) {
    commit(batch);
    batch.clear();
  }
}

// The batch is stored whole or not at all, and its rows share one timestamp.
void AdEventLog::commit(std::vector<Pending>& batch) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  bool committed = false;
  try {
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
    // An exception may have skipped the reset in the loop, and SQLite refuses to bind to a
    // statement that is still mid-step.
    mInsert.reset();
    std::fprintf(stderr, "[error] ads: commit of %zu events failed: %s\n", batch.size(), error.what());
    mDb.rollbackQuietly();
  }
  ++mCommits;
  if (!committed) mFailedWrites += batch.size();
  for (Pending& pending : batch) pending.done(committed);
}

}  // namespace rummy::ads
