#pragma once
// The clock of the tables the server runs: one thread of its own whose timers wake each table when its next
// step is due (a deal's end, a turn's deadline, a computer seat's move). A step holds its room's lock for as
// long as the round takes to apply a command; no network thread waits for it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

namespace rummy::rooms {

class TableClock {
 public:
  // The one clock of this process, started when a first table needs it.
  static TableClock& shared();

  boost::asio::any_io_executor executor() { return mContext.get_executor(); }

  ~TableClock();

 private:
  TableClock();

  boost::asio::io_context mContext;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mWork;
  std::thread mThread;
};

}  // namespace rummy::rooms
