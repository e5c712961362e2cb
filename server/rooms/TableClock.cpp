#include "TableClock.h"

namespace rummy::rooms {

TableClock::TableClock()
    : mWork(boost::asio::make_work_guard(mContext)), mThread([this] { mContext.run(); }) {}

TableClock::~TableClock() {
  mWork.reset();
  mContext.stop();
  if (mThread.joinable()) mThread.join();
}

TableClock& TableClock::shared() {
  static TableClock clock;
  return clock;
}

}  // namespace rummy::rooms
