#include "support/ServerProcess.h"

#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string_view>
#include <thread>

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view LISTENING = "listening on 127.0.0.1:";
constexpr std::chrono::seconds START_LIMIT{30};
constexpr std::chrono::seconds KILL_LIMIT{10};
// A loopback answer that takes longer than this will not come.
constexpr timeval REQUEST_LIMIT{2, 0};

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

// The whole answer to a GET of `path` (status line, headers and body), or empty when none came.
std::string loopbackGet(unsigned short port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &REQUEST_LIMIT, sizeof REQUEST_LIMIT);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &REQUEST_LIMIT, sizeof REQUEST_LIMIT);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                             std::filesystem::path logPath, const std::vector<std::string>& environment)
    : ServerProcess(binary, arguments, std::move(logPath), environment, true) {}

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& arguments,
                             std::filesystem::path logPath, const std::vector<std::string>& environment,
                             bool wait)
    : mLogPath(std::move(logPath)) {
  mPid = spawnProcess(serverArguments(binary, arguments), mLogPath, environment, mError);
  if (mPid > 0 && wait) waitForPort();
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

std::optional<double> ServerProcess::metric(const std::string& name) const {
  if (mPort == 0) return std::nullopt;
  std::istringstream page(loopbackGet(mPort, "/metrics"));
  for (std::string line; std::getline(page, line);)
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ' ')
      return std::stod(line.substr(name.size() + 1));
  return std::nullopt;
}

std::vector<std::unique_ptr<ServerProcess>> ServerProcess::startTogether(
    const std::string& binary,
    const std::vector<std::pair<std::vector<std::string>, std::filesystem::path>>& launches) {
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (const auto& [arguments, logPath] : launches)
    servers.push_back(
        std::unique_ptr<ServerProcess>(new ServerProcess(binary, arguments, logPath, {}, false)));
  for (const auto& server : servers)
    if (server->mPid > 0) server->waitForPort();
  return servers;
}

void ServerProcess::requestStop() const {
  if (mPid > 0) ::kill(mPid, SIGTERM);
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
