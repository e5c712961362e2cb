#pragma once
// The events clients report, appended to the advert database's `ad_events` table by one writer thread.
// Everything queued while a commit runs goes into the next one (synchronous=FULL makes each commit an
// fsync, so a burst shares it), and each completion runs only after its row is on disk.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

  // Opens the database at `path`, whose schema is already in place. Throws store::StoreError.
  explicit AdEventLog(const std::string& path);
  ~AdEventLog();
  AdEventLog(const AdEventLog&) = delete;
  AdEventLog& operator=(const AdEventLog&) = delete;

  void record(AdEventRecord record, Done done);
  // Commits what is queued, then refuses new records (their completion reports false).
  void close();

  std::uint64_t commits() const { return mCommits.load(); }
  std::uint64_t failedWrites() const { return mFailedWrites.load(); }

 private:
  struct Pending {
    AdEventRecord record;
    Done done;
  };

  void writerLoop();
  void commit(std::vector<Pending>& batch);

  static constexpr std::size_t MAX_BATCH = 1024;

  store::SqliteDatabase mDb;
  store::SqliteStatement mInsert;
  store::BatchQueue<Pending> mQueue{MAX_BATCH};
  std::atomic<std::uint64_t> mCommits{0};
  std::atomic<std::uint64_t> mFailedWrites{0};
  std::thread mWriter;  // last: it starts once everything it touches is built
};

}  // namespace rummy::ads
