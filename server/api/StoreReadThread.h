#pragma once
// A thread of its own for the store reads that a network thread must not wait for: each read is queued and
// runs there, its completion with it. Bounded: a full queue refuses a read at once, so a flood of unknown
// tokens cannot pile work up behind the players' own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rummy::api {

class StoreReadThread {
 public:
  explicit StoreReadThread(std::size_t maxQueued);
  // Runs the reads still queued, then joins the thread.
  ~StoreReadThread();
  StoreReadThread(const StoreReadThread&) = delete;
  StoreReadThread& operator=(const StoreReadThread&) = delete;

  // False when the queue is full or the thread stopping: `read` was not queued and will not run.
  bool submit(std::function<void()> read);
  // Refuses new reads; the queued ones still run.
  void stop();

 private:
  void run();

  const std::size_t mMaxQueued;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::function<void()>> mQueue;
  bool mStopping = false;
  std::thread mThread;  // last: started once the rest is set up
};

}  // namespace rummy::api
