#include "WriteStarts.h"

#include "RoomConnection.h"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>

namespace rummy::rooms {

namespace {

// The batch of the network thread this code runs on, while it handles a frame.
thread_local WriteStarts* tThisThread = nullptr;

}  // namespace

WriteStarts::WriteStarts(boost::asio::execution_context& owner) : service(owner) {}

WriteStarts& WriteStarts::of(const boost::asio::any_io_executor& executor) {
  return boost::asio::use_service<WriteStarts>(boost::asio::query(executor, boost::asio::execution::context));
}

void WriteStarts::knowOwnExecutor(const boost::asio::any_io_executor& executor) {
  if (mKnowsOwnExecutor) return;
  mOwnExecutor = executor;
  mKnowsOwnExecutor = true;
}

WriteStarts::Round::Round(WriteStarts& own) : mOuter(tThisThread) {
  tThisThread = &own;
}

WriteStarts::Round::~Round() {
  tThisThread = mOuter;
}

void WriteStarts::add(std::shared_ptr<RoomConnection> connection,
                      const boost::asio::any_io_executor& executor) {
  bool wake = false;
  {
    std::lock_guard lock(mMutex);
    mPending.push_back(std::move(connection));
    wake = !mWoken;
    mWoken = true;
  }
  if (!wake) return;
  if (tThisThread != nullptr && tThisThread != this) {
    tThisThread->wakeAtRoundEnd(*this, executor);
  } else {
    boost::asio::post(executor, [this] { run(); });
  }
}

void WriteStarts::run() {
  {
    std::lock_guard lock(mMutex);
    mRunning.swap(mPending);
    mWoken = false;
  }
  for (const auto& connection : mRunning) connection->writeNext();
  mRunning.clear();
}

// Posted on this thread, the round-end call runs after the handlers that were ready before it.
void WriteStarts::wakeAtRoundEnd(WriteStarts& batch, const boost::asio::any_io_executor& executor) {
  mWakes.push_back({&batch, executor});
  if (mRoundEndPosted) return;
  mRoundEndPosted = true;
  boost::asio::post(mOwnExecutor, [this] { wakeOthers(); });
}

void WriteStarts::wakeOthers() {
  mRoundEndPosted = false;
  std::vector<Wake> wakes;
  wakes.swap(mWakes);
  for (const auto& wake : wakes) boost::asio::post(wake.executor, [batch = wake.batch] { batch->run(); });
}

// The io_context is going away with its handlers: nothing is started any more.
void WriteStarts::shutdown() {
  std::lock_guard lock(mMutex);
  mPending.clear();
  mWakes.clear();
}

}  // namespace rummy::rooms
