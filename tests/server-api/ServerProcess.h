/*
 * Forks and executes the server binary, then follows it through its pid and its log file. The
 * constructor returns only after the port has been read from the log, so port() can be used at
 * once. Stopping, killing and destruction share one routine that reaps the child and remembers its
 * exit status, which makes repeated calls harmless. Runs that are expected to end by themselves
 * take a separate static path that touches no object state.
 */
#pragma once
// A real rummy-server process for tests and load drivers: started on a free loopback port (it binds port
// 0 and reports the port it got), its stderr kept in a file, stopped (SIGTERM, then SIGKILL) when dropped.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rummy::api::testing {

class ServerProcess {
 public:
  // `environment` entries are "NAME=value", added to this process's own environment.
  ServerProcess(const std::string& binary, std::vector<std::string> arguments, const std::string& logPath,
                std::vector<std::string> environment = {})
      : mLogPath(logPath) {
    std::vector<std::string> argv{binary, "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    mPid = ::fork();
    if (mPid < 0) throw std::runtime_error("fork failed");
    if (mPid == 0) {
      // Redirected before the exec, because the new program inherits the open stderr. Exit code
      // 126 means the log could not be opened, 127 that the exec failed.
      FILE* log = std::freopen(logPath.c_str(), "w", stderr);
      if (!log) ::_exit(126);
      // putenv keeps the pointer instead of copying, so the strings must stay alive until execv
      // replaces the process.
      for (auto& entry : environment) ::putenv(entry.data());
      std::vector<char*> raw;
      for (auto& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    // If this throws, the destructor does not run, so waitForPort reaps the child itself before
    // each throw.
    waitForPort();
  }
  ~ServerProcess() { stop(); }
  // Two copies would signal and reap the same pid.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  unsigned short port() const { return mPort; }
  // Tells whether the child is still to be reaped; it does not probe the process.
  bool running() const { return mPid > 0; }
  std::string log() const {
    std::ifstream in(mLogPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // SIGKILL: no shutdown code runs, as in a crash or power cut of the process.
  void kill() { finish(SIGKILL, std::chrono::seconds(5)); }
  // SIGTERM, then SIGKILL after `grace`; returns the exit status (128 + signal when killed).
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(10)) { return finish(SIGTERM, grace); }

  // Runs the binary to its end (for settings it refuses); returns its exit code and stderr.
  static std::pair<int, std::string> runToExit(const std::string& binary, std::vector<std::string> arguments,
                                               const std::string& logPath,
                                               std::vector<std::string> environment = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(logPath.c_str(), "w", stderr)) ::_exit(126);
      for (auto& entry : environment) ::putenv(entry.data());
      std::vector<std::string> argv{binary, "--listen", "127.0.0.1:0"};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      std::vector<char*> raw;
      for (auto& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid returns 0 while the child still runs, which lets the loop enforce its
    // 20 second limit.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    // A run ended by SIGKILL (9) reports 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
  }

 private:
  void waitForPort() {
    static constexpr std::string_view LISTENING = "listening on 127.0.0.1:";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string text = log();
      auto found = text.find(LISTENING);
      // The space after the number proves that it was written in full; a log read midway could end
      // in 543 when the port is 54321.
      if (found != std::string::npos && text.find(' ', found + LISTENING.size()) != std::string::npos) {
        mPort = static_cast<unsigned short>(std::stoi(text.substr(found + LISTENING.size())));
        return;
      }
      int status = 0;
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        // waitpid has just reaped the child, so its pid must not be signalled again.
        mPid = -1;
        throw std::runtime_error("rummy-server exited at start: " + text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finish(SIGKILL, std::chrono::seconds(5));
    throw std::runtime_error("rummy-server did not report its port: " + log());
  }

  int finish(int signal, std::chrono::milliseconds grace) {
    // Already reaped: the remembered status is returned and no signal is sent, as when the
    // destructor follows kill().
    if (mPid <= 0) return mExitStatus;
    ::kill(mPid, signal);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (::waitpid(mPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The system may give a reaped pid to another process, so it is forgotten here.
    mPid = -1;
    mExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return mExitStatus;
  }

  std::string mLogPath;
  pid_t mPid = -1;
  unsigned short mPort = 0;
  int mExitStatus = -1;
};

}  // namespace rummy::api::testing
