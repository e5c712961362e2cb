#pragma once
// The queue between the threads that hand in writes and the one writer thread that commits them: the
// writer takes everything queued so far (up to a batch's size) in one go, so writes that arrive while a
// commit runs share the next one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace rummy::store {

template <typename T>
class BatchQueue {
 public:
  enum class Taken { Batch, Idle, Closed };

  explicit BatchQueue(std::size_t maxBatch) : mMaxBatch(maxBatch) {}

  // Moves `item` in and returns true, or leaves it to the caller once the queue is closed.
  bool push(T& item) {
    std::lock_guard lock(mMutex);
    if (mClosing) return false;
    mQueue.push_back(std::move(item));
    mReady.notify_one();
    return true;
  }

  // Waits for items and appends up to a batch of them to `batch`. Closed: closed and nothing left.
  Taken take(std::vector<T>& batch) {
    std::unique_lock lock(mMutex);
    mReady.wait(lock, [this] { return !mQueue.empty() || mClosing; });
    return drain(batch);
  }

  // The same, giving up after `idle` with nothing queued.
  Taken take(std::vector<T>& batch, std::chrono::milliseconds idle) {
    std::unique_lock lock(mMutex);
    if (!mReady.wait_for(lock, idle, [this] { return !mQueue.empty() || mClosing; })) return Taken::Idle;
    return drain(batch);
  }

  // Refuses new items; the writer still takes what is queued. True for the call that closed it.
  bool close() {
    {
      std::lock_guard lock(mMutex);
      if (mClosing) return false;
      mClosing = true;
    }
    mReady.notify_all();
    return true;
  }

 private:
  Taken drain(std::vector<T>& batch) {
    if (mQueue.empty()) return Taken::Closed;
    while (!mQueue.empty() && batch.size() < mMaxBatch) {
      batch.push_back(std::move(mQueue.front()));
      mQueue.pop_front();
    }
    return Taken::Batch;
  }

  const std::size_t mMaxBatch;
  std::mutex mMutex;
  std::condition_variable mReady;
  std::deque<T> mQueue;
  bool mClosing = false;
};

}  // namespace rummy::store
