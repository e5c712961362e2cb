#pragma once
// The events clients report, appended to the advert database's `ad_events` table by one writer thread.
// Everything queued while a commit runs goes into the next one (synchronous=FULL makes each commit an
// fsync, so a burst shares it), and each completion runs only after its row is on disk. Rows older than
// RETENTION are deleted by the writer while it is idle, which also proves the database still takes commits,
// so /healthz can tell before the next event fails.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ad-protocol/AdKinds.h"
#include "store/BatchQueue.h"
#include "store/SqliteDatabase.h"

namespace rummy::ads {

struct AdEventRecord {
  std::string creativeId;
  AdKind kind = AdKind::Banner;
  AdEvent event = AdEvent::Impression;
  std::string playerId;  // empty when the client gave none
};

class AdEventLog {
 public:
  // Called exactly once, from the writer thread, after the row is durable (true) or certainly not written.
  using Done = std::function<void(bool durable)>;

  static constexpr std::chrono::hours RETENTION{24 * 30};

  // Opens the database at `path`, whose schema is already in place, and proves it takes a commit. Throws
  // store::StoreError.
  explicit AdEventLog(const std::string& path);
  ~AdEventLog();
  AdEventLog(const AdEventLog&) = delete;
  AdEventLog& operator=(const AdEventLog&) = delete;

  void record(AdEventRecord record, Done done);
  // Commits what is queued, then refuses new records (their completion reports false).
  void close();

  std::uint64_t commits() const { return mCommits.load(); }
  std::uint64_t failedWrites() const { return mFailedWrites.load(); }
  // Why the database cannot write now (the last commit or sweep failed), empty when it can.
  std::string writeProblem() const;

 private:
  struct Pending {
    AdEventRecord record;
    Done done;
  };

  void writerLoop();
  void commit(std::vector<Pending>& batch);
  // Deletes the rows past RETENTION in a commit of its own.
  void sweep();
  void setWriteProblem(std::string problem);

  static constexpr std::size_t MAX_BATCH = 1024;
  // Longer than any healthy commit takes; a writer kept out longer than this reports the store unwritable.
  static constexpr int BUSY_TIMEOUT_MS = 1000;
  static constexpr std::chrono::seconds SWEEP_INTERVAL{10};

  store::SqliteDatabase mDb;
  store::SqliteStatement mInsert;
  store::SqliteStatement mExpire;
  store::BatchQueue<Pending> mQueue{MAX_BATCH};
  std::atomic<std::uint64_t> mCommits{0};
  std::atomic<std::uint64_t> mFailedWrites{0};
  mutable std::mutex mProblemMutex;
  std::string mWriteProblem;
  std::thread mWriter;  // started once the database has taken a commit
};

}  // namespace rummy::ads
