#pragma once
// A real redis-server for tests and benchmarks: on a free loopback port, its files in a temporary folder
// of its own, nothing saved to disk; stopped (SIGTERM, then SIGKILL) and its folder removed when dropped.
// It can be stopped and started again on the same port, as an outage. Every wait is bounded in time.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace rummy::testing {

class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  // Empty while it runs; otherwise why it does not.
  const std::string& error() const { return mError; }
  unsigned short port() const { return mPort; }
  // "redis://127.0.0.1:PORT"
  std::string url() const;
  bool running() const { return mPid > 0; }
  pid_t pid() const { return mPid; }

  // Starts it again on the same port after `stop`; false (and error()) when it does not come up.
  bool start();
  void stop();
  // What the server logged.
  std::string log() const;

 private:
  bool launch();

  std::filesystem::path mFolder;
  pid_t mPid = -1;
  unsigned short mPort = 0;
  std::string mError;
};

}  // namespace rummy::testing
