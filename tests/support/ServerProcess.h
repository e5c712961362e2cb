#pragma once
// A real rummy-server process for tests and load drivers: started on a free loopback port (it binds port
// 0 and reports the port it got), its stdout and stderr kept in a log file, stopped (SIGTERM, then SIGKILL)
// when dropped. Every wait is bounded in time.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rummy::testing {

class ServerProcess {
 public:
  // Runs `binary --listen 127.0.0.1:0 arguments...` and waits for its port. `environment` entries are
  // "NAME=value", added to (or replacing in) this process's own environment. On failure error() says why
  // and port() is 0.
  ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                std::filesystem::path logPath, const std::vector<std::string>& environment = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Empty once the server is listening.
  const std::string& error() const { return mError; }
  unsigned short port() const { return mPort; }
  // "http://127.0.0.1:PORT" + `path`, in `scheme`.
  std::string url(const std::string& path, const std::string& scheme = "http") const;
  bool running() const { return mPid > 0; }
  pid_t pid() const { return mPid; }
  // What the server wrote so far.
  std::string log() const;
  // A sample of its /metrics page (the "NAME VALUE" line), or nothing when the page or the line is missing.
  std::optional<double> metric(const std::string& name) const;

  // Servers started side by side, as by the constructor one by one: the start of each (its pictures are
  // painted before it listens) overlaps the others'. Each of `launches` is the arguments and the log path.
  // All are spawned by the calling thread: a child dies with the thread that made it.
  static std::vector<std::unique_ptr<ServerProcess>> startTogether(
      const std::string& binary,
      const std::vector<std::pair<std::vector<std::string>, std::filesystem::path>>& launches);

  // SIGKILL: no shutdown code runs, as in a crash or power cut of the process.
  void kill();
  // SIGTERM without waiting: servers told together and then stopped shut down side by side.
  void requestStop() const;
  // SIGTERM, then SIGKILL after `grace`; returns the exit status (128 + signal when killed).
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

  // Runs the binary to its end (for settings it refuses), killing it after `limit`; returns its exit
  // status and what it wrote.
  static std::pair<int, std::string> runToExit(const std::string& binary,
                                               const std::vector<std::string>& arguments,
                                               const std::filesystem::path& logPath,
                                               const std::vector<std::string>& environment = {},
                                               std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The same for any program, the game's own processes too: `listen` false adds no --listen flag.
  static std::pair<int, std::string> runProgramToExit(const std::string& binary,
                                                      const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& logPath,
                                                      const std::vector<std::string>& environment,
                                                      std::chrono::milliseconds limit, bool listen);

 private:
  // Spawns the server; waits for its port when `wait`.
  ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                std::filesystem::path logPath, const std::vector<std::string>& environment, bool wait);
  void waitForPort();
  int finish(int signal, std::chrono::milliseconds grace);

  std::filesystem::path mLogPath;
  pid_t mPid = -1;
  unsigned short mPort = 0;
  int mExitStatus = -1;
  std::string mError;
};

}  // namespace rummy::testing
