/*
 * Starts a server as a child process and holds it for the lifetime of the object. The constructor
 * forks, sends the child's stderr to the log file and polls that file until the line with the port
 * appears. Failures do not throw but land in error(), so a test must check that before it uses
 * url(). A positive mPid means there is a child still to be stopped and reaped; waitForPort and
 * stop both set it to -1 once that is done.
 */
#pragma once
// One rummy-server process for a test: its own data folder, a free loopback port (it binds port 0 and
// reports the port it got on stderr), stderr kept in a file of the data folder, and SIGTERM (then SIGKILL)
// when the test drops it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rummy::testing {

class ServerProcess {
 public:
  // Empty `error()` once the server is listening.
  ServerProcess(const std::string& binary, const std::filesystem::path& dataFolder)
      : mLogPath(dataFolder / "server.log") {
    // The strings are built before the fork and stay alive in the child, so the raw pointers taken
    // from them are valid for execv.
    std::vector<std::string> argv{binary,      "--listen", "127.0.0.1:0", "--data", dataFolder.string(),
                                  "--threads", "2"};
    mPid = ::fork();
    if (mPid < 0) {
      mError = "fork failed";
      return;
    }
    if (mPid == 0) {
      // The child leaves with _exit, which skips the exit handlers and stdio buffers it inherited
      // from the test process.
      if (!std::freopen(mLogPath.c_str(), "w", stderr)) ::_exit(126);
      std::vector<char*> raw;
      for (auto& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    waitForPort();
  }
  ~ServerProcess() { stop(); }
  // A copy would signal and reap the same process a second time.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& error() const { return mError; }
  unsigned short port() const { return mPort; }
  std::string url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + target;
  }
  std::string log() const {
    std::ifstream in(mLogPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void waitForPort() {
    static constexpr std::string_view LISTENING = "listening on 127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = log();
      if (auto at = text.find(LISTENING); at != std::string::npos) {
        mPort = static_cast<unsigned short>(std::strtoul(text.c_str() + at + LISTENING.size(), nullptr, 10));
        // strtoul gives 0 when no digits follow the text yet; the loop then reads the file again.
        if (mPort != 0) return;
      }
      int status = 0;
      // A match means the child has ended and is now reaped. Its number may be reused by the
      // system, so mPid is cleared to keep stop() from signalling it.
      if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        mError = "rummy-server exited at start: " + text;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mError = "rummy-server did not report its port: " + log();
    stop();
  }

  void stop() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // waitpid returns 0 while the child is still running. After ten seconds SIGKILL follows, and
    // the blocking wait then collects the child so that no zombie is left.
    while (::waitpid(mPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mPid = -1;
  }

  std::filesystem::path mLogPath;
  pid_t mPid = -1;
  unsigned short mPort = 0;
  std::string mError;
};

}  // namespace rummy::testing
