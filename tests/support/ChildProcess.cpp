/*
 * Starts a child with its output in a log file, and ends it by polling waitpid until it exits or a
 * deadline passes. The free functions work on a bare pid and leave its state to the caller, while
 * ChildProcess keeps the pid with its exit status. Once that status is set the child has been
 * reaped or never ran, and the pid is not used again.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

// SIGKILL cannot be refused, but a process in uninterruptible sleep still takes a moment to go.
constexpr std::chrono::seconds REAP_LIMIT{10};

// An entry without an equals sign is returned whole, since find() then gives npos.
std::string variableName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The pointers lead into the strings of texts, so the vector must outlive them unchanged. execve
// needs the closing null.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (auto& text : texts) raw.push_back(text.data());
  raw.push_back(nullptr);
  return raw;
}

// A child ended by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell would report it.
int exitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything the child needs is built before fork: in a process with threads, the child may only make
// async-signal-safe calls until it execs.
pid_t spawnProcess(const std::vector<std::string>& arguments, const std::filesystem::path& logPath,
                   const std::vector<std::string>& environment, std::string& error) {
  std::vector<std::string> argv = arguments;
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
    // A test that crashes or is killed takes its servers with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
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

std::optional<int> waitForExit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return exitStatus(status);
    // An error other than an interrupted call, such as a pid that is no longer a child of this
    // process, will not mend by waiting.
    if (done < 0 && errno != EINTR) return -1;
    // Tested after waitpid, so a deadline already past still gives one look at the child without
    // sleeping.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int endProcess(pid_t pid, int signal, std::chrono::milliseconds grace) {
  ::kill(pid, signal);
  if (auto status = waitForExit(pid, Clock::now() + grace)) return *status;
  ::kill(pid, SIGKILL);
  return waitForExit(pid, Clock::now() + REAP_LIMIT).value_or(-1);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, std::filesystem::path logPath,
                           const std::vector<std::string>& environment)
    : mLogPath(std::move(logPath)) {
  mPid = spawnProcess(argv, mLogPath, environment, mError);
  // A status set here keeps waitFor() and kill() away from a pid of -1, which to the kill system
  // call means every process it may signal.
  if (mPid < 0) mStatus = -1;
}

ChildProcess::~ChildProcess() {
  kill();
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  // The status is kept because a child can be reaped only once, and its pid may then go to another
  // process.
  if (!mStatus) mStatus = waitForExit(mPid, Clock::now() + limit);
  return mStatus;
}

int ChildProcess::kill() {
  if (!mStatus) mStatus = endProcess(mPid, SIGKILL, REAP_LIMIT);
  return *mStatus;
}

}  // namespace rummy::testing
