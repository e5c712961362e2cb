#pragma once
// A TCP relay on a free loopback port to another loopback port that holds the connections it is offered
// until it is opened, then carries their bytes both ways: a test starts a program early and lets it reach
// a server at a moment of its choosing, its start-up long done. One thread of its own carries every
// connection; it stops, and closes them, when dropped.

#include <atomic>
#include <string>
#include <thread>

namespace rummy::testing {

class HeldRelay {
 public:
  explicit HeldRelay(unsigned short target);
  ~HeldRelay();
  HeldRelay(const HeldRelay&) = delete;
  HeldRelay& operator=(const HeldRelay&) = delete;

  // Empty once it listens; otherwise why it does not, and port() is 0.
  const std::string& error() const { return mError; }
  unsigned short port() const { return mPort; }
  // Whether a connection waits to go through: the program has started and reached out.
  bool holding() const;
  // The connections held so far go through, and every later one at once.
  void open();

 private:
  void run();
  void wake();

  unsigned short mTarget;
  unsigned short mPort = 0;
  int mListener = -1;
  int mWake[2] = {-1, -1};
  std::atomic<bool> mOpen{false};
  std::atomic<bool> mStopping{false};
  std::string mError;
  std::thread mThread;
};

}  // namespace rummy::testing
