#include "support/RedisProcess.h"

#include "support/ChildProcess.h"
#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* BINARY = "/usr/bin/redis-server";
constexpr std::chrono::seconds REDIS_START_LIMIT{10};
constexpr int PORT_ATTEMPTS = 5;

}  // namespace

RedisProcess::RedisProcess() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rummy-redis-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    mError = "cannot make a temporary folder";
    return;
  }
  mFolder = pattern;
  // A port taken between the probe and the bind makes redis-server exit: try another.
  for (int attempt = 0; attempt < PORT_ATTEMPTS; ++attempt) {
    mPort = freeLoopbackPort();
    if (mPort != 0 && launch()) return;
  }
}

RedisProcess::~RedisProcess() {
  stop();
  std::error_code ignored;
  if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
}

std::string RedisProcess::url() const {
  return "redis://127.0.0.1:" + std::to_string(mPort);
}

std::string RedisProcess::log() const {
  return readFile(mFolder / "redis.log");
}

bool RedisProcess::start() {
  if (running()) return true;
  return launch();
}

void RedisProcess::stop() {
  if (mPid <= 0) return;
  endProcess(mPid, SIGTERM, std::chrono::seconds(5));
  mPid = -1;
}

bool RedisProcess::launch() {
  mError.clear();
  const std::vector<std::string> argv{BINARY,
                                      "--port",
                                      std::to_string(mPort),
                                      "--bind",
                                      "127.0.0.1",
                                      "--dir",
                                      mFolder.string(),
                                      "--save",
                                      "",
                                      "--appendonly",
                                      "no",
                                      "--daemonize",
                                      "no",
                                      "--protected-mode",
                                      "yes",
                                      "--loglevel",
                                      "notice",
                                      "--enable-debug-command",
                                      "local"};
  mPid = spawnProcess(argv, mFolder / "redis.log", {}, mError);
  if (mPid < 0) return false;
  const auto deadline = Clock::now() + REDIS_START_LIMIT;
  while (Clock::now() < deadline) {
    if (log().find("Ready to accept connections") != std::string::npos) return true;
    if (auto status = waitForExit(mPid, Clock::now())) {
      mPid = -1;
      mError = "redis-server exited at start (status " + std::to_string(*status) + "): " + log();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop();
  mError = "redis-server was not ready within " + std::to_string(REDIS_START_LIMIT.count()) + " s: " + log();
  return false;
}

}  // namespace rummy::testing
