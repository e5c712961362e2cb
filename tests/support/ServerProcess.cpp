#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view LISTENING = "listening on 127.0.0.1:";
constexpr std::chrono::seconds START_LIMIT{30};
// SIGKILL cannot be refused, but a process in uninterruptible sleep still takes a moment to go.
constexpr std::chrono::seconds REAP_LIMIT{10};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string variableName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (auto& text : texts) raw.push_back(text.data());
  raw.push_back(nullptr);
  return raw;
}

// Everything the child needs is built before fork: in a process with threads, the child may only make
// async-signal-safe calls until it execs. Returns the child's pid, or -1 with `error` set.
pid_t spawn(const std::string& binary, const std::vector<std::string>& arguments,
            const std::filesystem::path& logPath, const std::vector<std::string>& environment,
            std::string& error, bool listen = true) {
  std::vector<std::string> argv{binary};
  if (listen) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& extra) {
      return variableName(extra) == variableName(inherited);
    });
    if (!replaced) envp.push_back(inherited);
  }
  envp.insert(envp.end(), environment.begin(), environment.end());
  std::vector<char*> rawArgv = pointersTo(argv);
  std::vector<char*> rawEnvp = pointersTo(envp);

  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) {
    error = "cannot write " + logPath.string() + ": " + std::strerror(errno);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // dup2 leaves the copies open across exec.
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::execve(rawArgv[0], rawArgv.data(), rawEnvp.data());
    ::_exit(127);
  }
  ::close(log);
  if (pid < 0) error = std::string("fork failed: ") + std::strerror(errno);
  return pid;
}

int exitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The child's exit status once it has ended, or nothing when `deadline` passes first.
std::optional<int> waitForExit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return exitStatus(status);
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  return waitForExit(pid, Clock::now() + REAP_LIMIT).value_or(-1);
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
  mPid = spawn(binary, arguments, mLogPath, environment, mError);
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
  finish(SIGKILL, REAP_LIMIT);
}

int ServerProcess::stop(std::chrono::milliseconds grace) {
  return finish(SIGTERM, grace);
}

std::pair<int, std::string> ServerProcess::runToExit(const std::string& binary,
                                                     const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& logPath,
                                                     const std::vector<std::string>& environment,
                                                     std::chrono::milliseconds limit) {
  std::string error;
  return runProgramToExit(binary, arguments, logPath, environment, limit, true);
}

std::pair<int, std::string> ServerProcess::runProgramToExit(const std::string& binary,
                                                            const std::vector<std::string>& arguments,
                                                            const std::filesystem::path& logPath,
                                                            const std::vector<std::string>& environment,
                                                            std::chrono::milliseconds limit, bool listen) {
  std::string error;
  const pid_t pid = spawn(binary, arguments, logPath, environment, error, listen);
  if (pid < 0) return {-1, error};
  auto status = waitForExit(pid, Clock::now() + limit);
  if (!status) status = killAndReap(pid);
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
  finish(SIGKILL, REAP_LIMIT);
  mError =
      "rummy-server did not report its port within " + std::to_string(START_LIMIT.count()) + " s: " + log();
}

int ServerProcess::finish(int signal, std::chrono::milliseconds grace) {
  if (mPid <= 0) return mExitStatus;
  ::kill(mPid, signal);
  auto status = waitForExit(mPid, Clock::now() + grace);
  if (!status) status = killAndReap(mPid);
  mPid = -1;
  mExitStatus = *status;
  return mExitStatus;
}

}  // namespace rummy::testing
