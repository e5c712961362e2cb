#pragma once
// A real rummy-server process on a free loopback port: started with "--listen 127.0.0.1:0", its port read
// from its "listening on" line, stopped with SIGTERM (SIGKILL if it lingers) when the object goes.

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

namespace rummy::platform {

class RoomServerProcess {
 public:
  // Fails the calling test (and leaves port() at 0) when the server does not come up within 10 s.
  explicit RoomServerProcess(std::vector<std::string> extraArguments = {});
  ~RoomServerProcess();
  RoomServerProcess(const RoomServerProcess&) = delete;
  RoomServerProcess& operator=(const RoomServerProcess&) = delete;

  unsigned short port() const { return mPort; }
  std::string url(const std::string& path = "/rooms") const;
  // What the server wrote to stderr so far.
  std::string log() const;

 private:
  std::string mFolder;
  pid_t mPid = -1;
  unsigned short mPort = 0;
};

}  // namespace rummy::platform
