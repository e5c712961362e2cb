#pragma once
// Starting and ending child processes for tests: what ServerProcess, PostgresProcess and RedisProcess share,
// and a child that a test starts, waits for or kills at a moment of its choosing.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rummy::testing {

// Runs `argv` (argv[0] the binary) with this process's environment plus `environment` ("NAME=value",
// replacing a variable of the same name), its stdout and stderr into `logPath`. The child's pid, or -1 with
// `error` set.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::filesystem::path& logPath,
                   const std::vector<std::string>& environment, std::string& error);

// The child's exit status (128 + signal when killed) once it has ended, or nothing when `deadline` passes.
std::optional<int> waitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Sends `signal`, waits `grace`, then SIGKILL; returns the exit status.
int endProcess(pid_t pid, int signal, std::chrono::milliseconds grace);

std::string readFile(const std::filesystem::path& path);

// A child process that is killed and reaped when dropped, if it still runs: a test that fails midway leaves
// none behind.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, std::filesystem::path logPath,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Empty once the child runs.
  const std::string& error() const { return mError; }
  // The exit status (128 + signal when killed) once the child has ended, or nothing when `limit` passes.
  std::optional<int> waitFor(std::chrono::milliseconds limit);
  // SIGKILL, as a crash or a pulled plug would; returns the exit status.
  int kill();
  // What the child wrote so far.
  std::string log() const { return readFile(mLogPath); }

 private:
  std::filesystem::path mLogPath;
  pid_t mPid = -1;
  std::optional<int> mStatus;
  std::string mError;
};

}  // namespace rummy::testing
