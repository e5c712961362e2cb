#pragma once
// The writes that rooms start for one network thread's connections, handed to that thread in batches: the
// first connection of a batch posts one wake-up, and every connection that gets frames before the thread
// takes the batch goes with it, instead of one post per frame. Kept by the thread's io_context (an Asio
// service), so it lasts as long as the connections it serves.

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

  // Any thread: `connection` (whose executor is `executor`) starts writing on its own thread, soon.
  void add(std::shared_ptr<RoomConnection> connection, const boost::asio::any_io_executor& executor);

 private:
  void run();
  void shutdown() override;

  std::mutex mMutex;
  std::vector<std::shared_ptr<RoomConnection>> mPending;
  std::vector<std::shared_ptr<RoomConnection>> mRunning;  // on the thread only
};

}  // namespace rummy::rooms
