/*
 * Starts the server binary as a child process with its output sent to a log file in a new
 * temporary folder, then polls that log until the port shows up. The destructor ends the child
 * first and removes the folder after it, so the server doesn't lose its files while running.
 * `mPid` and `mFolder` are set only once there is something to clean up, which lets the destructor
 * cope with a start that failed halfway.
 */
#include "RoomServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace rummy::platform {
namespace {

// Polls because waitpid has no time limit of its own. A negative result counts as gone too, since
// there is then no child left to wait for; success also reaps the child, so no zombie stays
// behind.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

RoomServerProcess::RoomServerProcess(std::vector<std::string> extraArguments) {
  // mkdtemp replaces the X characters in place, so it needs this writable string, which afterwards
  // holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "roomclient-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temp folder";
    return;
  }
  mFolder = pattern;
  const std::string logFile = mFolder + "/server.log";
  std::vector<std::string> arguments = {ROOM_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data",
                                        mFolder + "/data"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());

  mPid = ::fork();
  if (mPid == 0) {
    // The parent learns the port from this file. If it can't be opened, the server runs on with
    // the inherited output and the wait below ends in its time-out.
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDERR_FILENO);
      ::dup2(fd, STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (mPid < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }

  const std::string listening = "listening on 127.0.0.1:";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = log();
    if (auto at = text.find(listening); at != std::string::npos) {
      // Five digits are enough for the highest port, 65535. For a shorter port atoi stops at the
      // first character that isn't a digit, and a port not written yet gives 0, which means
      // another round.
      const auto digits = text.substr(at + listening.size(), 5);
      mPort = static_cast<unsigned short>(std::atoi(digits.c_str()));
      if (mPort != 0) return;
    }
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) == mPid) {
      // The child has been reaped, so its number may be given to another process; -1 keeps the
      // destructor from signalling it.
      mPid = -1;
      ADD_FAILURE() << "rummy-server exited at start:\n" << text;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "rummy-server did not start listening in 10 s:\n" << log();
}

RoomServerProcess::~RoomServerProcess() {
  // Only a positive number names a single child; kill(-1) would signal every process this user may
  // signal.
  if (mPid > 0) {
    ::kill(mPid, SIGTERM);
    if (!waitForExit(mPid, std::chrono::seconds(10))) {
      ::kill(mPid, SIGKILL);
      waitForExit(mPid, std::chrono::seconds(5));
    }
  }
  if (!mFolder.empty()) {
    // With an error code remove_all reports trouble without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }
}

std::string RoomServerProcess::url(const std::string& path) const {
  return "ws://127.0.0.1:" + std::to_string(mPort) + path;
}

// Rereads the whole file on each call; a file that doesn't exist yet gives an empty string.
std::string RoomServerProcess::log() const {
  std::ifstream in(mFolder + "/server.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace rummy::platform
