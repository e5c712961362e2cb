#include "WriteStarts.h"

#include "RoomConnection.h"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>

namespace rummy::rooms {

WriteStarts::WriteStarts(boost::asio::execution_context& owner) : service(owner) {}

WriteStarts& WriteStarts::of(const boost::asio::any_io_executor& executor) {
  return boost::asio::use_service<WriteStarts>(boost::asio::query(executor, boost::asio::execution::context));
}

void WriteStarts::add(std::shared_ptr<RoomConnection> connection,
                      const boost::asio::any_io_executor& executor) {
  bool wake = false;
  {
    std::lock_guard lock(mMutex);
    wake = mPending.empty();
    mPending.push_back(std::move(connection));
  }
  if (wake) boost::asio::post(executor, [this] { run(); });
}

void WriteStarts::run() {
  {
    std::lock_guard lock(mMutex);
    mRunning.swap(mPending);
  }
  for (const auto& connection : mRunning) connection->writeNext();
  mRunning.clear();
}

// The io_context is going away with its handlers: nothing is started any more.
void WriteStarts::shutdown() {
  std::lock_guard lock(mMutex);
  mPending.clear();
}

}  // namespace rummy::rooms
