#include "support/ServerProcess.h"

#include "support/ChildProcess.h"

#include <signal.h>

#include <cctype>
#include <string_view>
#include <thread>

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view LISTENING = "listening on 127.0.0.1:";
constexpr std::chrono::seconds START_LIMIT{30};
constexpr std::chrono::seconds KILL_LIMIT{10};

std::vector<std::string> serverArguments(const std::string& binary, const std::vector<std::string>& arguments,
                                         bool listen = true) {
  std::vector<std::string> argv{binary};
  if (listen) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// The port of a complete "listening on" line (the digits must be followed by more text, so a line caught
// half-written is not read), or 0.
unsigned short reportedPort(const std::string& log) {
  const auto at = log.find(LISTENING);
  if (at == std::string::npos) return 0;
  const auto digits = at + LISTENING.size();
  auto end = digits;
  while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end]))) ++end;
  if (end == digits || end == log.size() || end - digits > 5) return 0;
  const unsigned long port = std::stoul(log.substr(digits, end - digits));
  return port <= 65535 ? static_cast<unsigned short>(port) : 0;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                             std::filesystem::path logPath, const std::vector<std::string>& environment)
    : mLogPath(std::move(logPath)) {
  mPid = spawnProcess(serverArguments(binary, arguments), mLogPath, environment, mError);
  if (mPid > 0) waitForPort();
}

ServerProcess::~ServerProcess() {
  stop();
}

std::string ServerProcess::url(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(mPort) + path;
}

std::string ServerProcess::log() const {
  return readFile(mLogPath);
}

void ServerProcess::kill() {
  finish(SIGKILL, KILL_LIMIT);
}

int ServerProcess::stop(std::chrono::milliseconds grace) {
  return finish(SIGTERM, grace);
}

std::pair<int, std::string> ServerProcess::runToExit(const std::string& binary,
                                                     const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& logPath,
                                                     const std::vector<std::string>& environment,
                                                     std::chrono::milliseconds limit) {
  return runProgramToExit(binary, arguments, logPath, environment, limit, true);
}

std::pair<int, std::string> ServerProcess::runProgramToExit(const std::string& binary,
                                                            const std::vector<std::string>& arguments,
                                                            const std::filesystem::path& logPath,
                                                            const std::vector<std::string>& environment,
                                                            std::chrono::milliseconds limit, bool listen) {
  std::string error;
  const pid_t pid = spawnProcess(serverArguments(binary, arguments, listen), logPath, environment, error);
  if (pid < 0) return {-1, error};
  auto status = waitForExit(pid, Clock::now() + limit);
  if (!status) status = endProcess(pid, SIGKILL, KILL_LIMIT);
  return {*status, readFile(logPath)};
}

void ServerProcess::waitForPort() {
  const auto deadline = Clock::now() + START_LIMIT;
  while (Clock::now() < deadline) {
    const std::string text = log();
    mPort = reportedPort(text);
    if (mPort != 0) return;
    if (auto status = waitForExit(mPid, Clock::now())) {
      mPid = -1;
      mExitStatus = *status;
      mError = "rummy-server exited at start (status " + std::to_string(*status) + "): " + text;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  finish(SIGKILL, KILL_LIMIT);
  mError =
      "rummy-server did not report its port within " + std::to_string(START_LIMIT.count()) + " s: " + log();
}

int ServerProcess::finish(int signal, std::chrono::milliseconds grace) {
  if (mPid <= 0) return mExitStatus;
  mExitStatus = endProcess(mPid, signal, grace);
  mPid = -1;
  return mExitStatus;
}

}  // namespace rummy::testing
