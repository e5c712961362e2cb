/*
 * Runs queued reads one at a time, in the order submitted, on a single worker thread; one mutex
 * guards both the queue and the stop flag.
 */
#include "api/StoreReadThread.h"

namespace rummy::api {

StoreReadThread::StoreReadThread(std::size_t maxQueued) : mMaxQueued(maxQueued), mThread([this] { run(); }) {}

StoreReadThread::~StoreReadThread() {
  stop();
  mThread.join();
}

bool StoreReadThread::submit(std::function<void()> read) {
  {
    std::lock_guard lock(mMutex);
    if (mStopping || mQueue.size() >= mMaxQueued) return false;
    mQueue.push_back(std::move(read));
  }
  mWake.notify_one();
  return true;
}

void StoreReadThread::stop() {
  {
    std::lock_guard lock(mMutex);
    mStopping = true;
  }
  mWake.notify_one();
}

void StoreReadThread::run() {
  std::unique_lock lock(mMutex);
  for (;;) {
    mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
    if (mQueue.empty()) return;  // stopping, and nothing left
    auto read = std::move(mQueue.front());
    mQueue.pop_front();
    // Released while the read runs, so submit and stop need not wait for the store.
    lock.unlock();
    read();
    lock.lock();
  }
}

}  // namespace rummy::api
