#pragma once
// The writes that rooms start for one network thread's connections, handed to that thread in batches: the
// first connection of a batch wakes the thread once, and every connection that gets frames before the
// thread takes the batch goes with it, instead of one post per frame. A network thread that hands writes to
// others wakes them at the end of its round (the handlers it had ready), so the frames of many requests
// travel on one wake-up. Kept by the thread's io_context (an Asio service), so it lasts as long as the
// connections it serves.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace rummy::rooms {

class RoomConnection;

class WriteStarts : public boost::asio::execution_context::service {
 public:
  static inline boost::asio::execution_context::id id;

  explicit WriteStarts(boost::asio::execution_context& owner);

  // The batch of the thread that runs `executor`.
  static WriteStarts& of(const boost::asio::any_io_executor& executor);

  // On this batch's thread, before its first Round: the executor that runs the thread's round-end calls.
  void knowOwnExecutor(const boost::asio::any_io_executor& executor);

  // While one lives (the handling of a frame, on the thread of `own`), the writes this thread hands to
  // others wake them at the end of its round.
  class Round {
   public:
    explicit Round(WriteStarts& own);
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

   private:
    WriteStarts* mOuter;
  };

  // Any thread: `connection` (whose executor is `executor`) starts writing on its own thread, soon.
  void add(std::shared_ptr<RoomConnection> connection, const boost::asio::any_io_executor& executor);

 private:
  struct Wake {
    WriteStarts* batch;
    boost::asio::any_io_executor executor;
  };

  void run();
  // On this batch's own thread.
  void wakeAtRoundEnd(WriteStarts& batch, const boost::asio::any_io_executor& executor);
  void wakeOthers();
  void shutdown() override;

  std::mutex mMutex;
  std::vector<std::shared_ptr<RoomConnection>> mPending;
  bool mWoken = false;  // a run is on its way; guarded by mMutex
  // On this batch's own thread only.
  std::vector<std::shared_ptr<RoomConnection>> mRunning;
  boost::asio::any_io_executor mOwnExecutor;
  bool mKnowsOwnExecutor = false;
  std::vector<Wake> mWakes;
  bool mRoundEndPosted = false;
};

}  // namespace rummy::rooms
