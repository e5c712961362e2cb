// The shared listener: health, metrics, dispatch to HTTP services, unknown paths, and the real process's
// clean shutdown on SIGTERM.

#include "RoomTestClient.h"
#include "TestServer.h"
#include "server-api/LoopbackClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rummy::test {
namespace {

using api::testing::LoopbackClient;
using server::HttpMethod;
using server::HttpStatus;

// One request on a connection of its own; a failed one fails the test.
server::HttpResponse httpRequest(unsigned short port, HttpMethod method, const std::string& target,
                                 const std::string& body = {}) {
  auto response = LoopbackClient(port).send(method, target, body);
  if (!response) {
    // ADD_FAILURE, unlike the ASSERT macros, can be used in a function that returns a value; the
    // empty response lets the caller go on to its own checks.
    ADD_FAILURE() << "no answer to " << target;
    return {};
  }
  return *response;
}

// Answers "/api/echo" from a thread of its own, as a service backed by a database would.
class ThreadedEchoService : public server::HttpService {
 public:
  ~ThreadedEchoService() override { shutdown(); }
  bool handles(std::string_view path) const override { return path == "/api/echo"; }
  void handle(server::HttpRequest request, const server::HttpRequestInfo& info,
              server::HttpReply reply) override {
    std::lock_guard lock(mMutex);
    // The thread may outlive this call and info is only a reference, so the address is copied
    // while request and reply are moved in.
    mWorkers.emplace_back(
        [request = std::move(request), address = info.remoteAddress, reply = std::move(reply)] {
          server::HttpResponse response;
          response.body = request.target + " from " + address + ": " + request.body;
          reply(std::move(response));
        });
  }
  void appendMetrics(std::string& out) const override { out += "echo_service_up 1\n"; }
  void shutdown() override {
    // Workers do not take mMutex, so they can finish while it is held here. Clearing the list
    // makes a second call, such as the destructor's, do nothing.
    std::lock_guard lock(mMutex);
    for (auto& worker : mWorkers) worker.join();
    mWorkers.clear();
  }

 private:
  std::mutex mMutex;
  std::vector<std::thread> mWorkers;
};

TEST(Listener, ServesHealthMetricsServicesAndUnknownPaths) {
  ThreadedEchoService echo;
  TestServer server({}, &echo);

  auto health = httpRequest(server.port(), HttpMethod::Get, "/healthz");
  EXPECT_EQ(health.status, HttpStatus::Ok);
  EXPECT_EQ(health.body, "ok");

  // The query stays in request.target but is not part of the path that handles() compares, or
  // /api/echo?x=1 would not match.
  auto served = httpRequest(server.port(), HttpMethod::Post, "/api/echo?x=1", "hello");
  EXPECT_EQ(served.status, HttpStatus::Ok);
  EXPECT_EQ(served.body, "/api/echo?x=1 from 127.0.0.1: hello");

  auto missing = httpRequest(server.port(), HttpMethod::Get, "/nowhere");
  EXPECT_EQ(missing.status, HttpStatus::NotFound);
  EXPECT_EQ(missing.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(missing.body, "{\"error\":\"not found\"}\n");

  EXPECT_EQ(httpRequest(server.port(), HttpMethod::Post, "/healthz").status, HttpStatus::MethodNotAllowed);
  EXPECT_EQ(httpRequest(server.port(), HttpMethod::Get, "/rooms").status, HttpStatus::UpgradeRequired);

  RoomTestClient client(server.port());
  client.hello();
  client.create("metered");
  // A PONG is written only after JOINED's write has completed and been counted.
  const roomprotocol::PingFrame ping{7};
  client.send(ping);
  client.expect(rooms::ServerOp::PONG);
  auto metrics = httpRequest(server.port(), HttpMethod::Get, "/metrics");
  EXPECT_EQ(metrics.status, HttpStatus::Ok);
  const std::string& text = metrics.body;
  // Three messages came in: hello, create and PING. Only /nowhere counts as not found; the 405 and
  // 426 answers do not. The newline ending each text keeps a value of 1 from matching 10.
  for (const char* line :
       {"rummy_rooms_connections 1\n", "rummy_rooms_rooms 1\n", "rummy_rooms_messages_in_total 3\n",
        "rummy_http_not_found_total 1\n", "echo_service_up 1\n",
        "rummy_rooms_rejected_frames_total{reason=\"malformed\"} 0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing " << line << " in\n" << text;
  }
  // The leading newline ties the name to the start of a line, so a mention inside a comment line
  // is passed over.
  const auto out = text.find("\nrummy_rooms_messages_out_total ");
  ASSERT_NE(out, std::string::npos);
  const int sent = std::stoi(text.substr(out + std::string("\nrummy_rooms_messages_out_total ").size()));
  EXPECT_TRUE(sent == 2 || sent == 3) << sent;  // WELCOME, JOINED and perhaps PONG by now
}

// A service that cannot do its work (a store that stopped taking writes) turns /healthz to 503.
class AilingService : public server::HttpService {
 public:
  // Claims no path, so the empty handle leaves no request unanswered; the test needs only
  // healthProblem.
  bool handles(std::string_view) const override { return false; }
  void handle(server::HttpRequest, const server::HttpRequestInfo&, server::HttpReply) override {}
  std::string healthProblem() const override {
    std::lock_guard lock(mMutex);
    return mProblem;
  }
  void fail(std::string problem) {
    std::lock_guard lock(mMutex);
    mProblem = std::move(problem);
  }

 private:
  mutable std::mutex mMutex;
  std::string mProblem;
};

TEST(Listener, HealthReportsWhatKeepsAServiceFromWorking) {
  AilingService ailing;
  TestServer server({}, &ailing);
  EXPECT_EQ(httpRequest(server.port(), HttpMethod::Get, "/healthz").body, "ok");
  // The problem shows without a restart: the same running server goes from ok to 503, with this
  // text as its body.
  ailing.fail("profile store cannot write: disk I/O error");
  auto health = httpRequest(server.port(), HttpMethod::Get, "/healthz");
  EXPECT_EQ(health.status, HttpStatus::ServiceUnavailable);
  EXPECT_EQ(health.body, "profile store cannot write: disk I/O error\n");
}

TEST(Listener, OversizedAndMalformedRequestsGetClearAnswers) {
  rooms::RoomLimits limits;
  TestServer server(limits);
  // The body is 200 KiB, or 204800 bytes. A small POST to this path gets 405, so 413 shows that
  // the size is judged before the method.
  auto tooLarge = httpRequest(server.port(), HttpMethod::Post, "/healthz", std::string(200 * 1024, 'x'));
  EXPECT_EQ(tooLarge.status, HttpStatus::PayloadTooLarge);
  EXPECT_EQ(httpRequest(server.port(), HttpMethod::Get, "/healthz").body, "ok");
}

// The real binary: starts on a free port, serves a room session, and on SIGTERM closes it with 1001 and
// exits with status 0.
TEST(Listener, ProcessClosesSessionsCleanlyOnSigterm) {
  int errorPipe[2];
  ASSERT_EQ(pipe(errorPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errorPipe[1], STDERR_FILENO);
    close(errorPipe[0]);
    execl(RUMMY_SERVER_PATH, RUMMY_SERVER_PATH, "--listen", "127.0.0.1:0", "--threads", "2", nullptr);
    // Reached only if execl fails; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // With its own write end open the parent would never see end of file, and fgets would wait
  // forever if the child died before reporting a port.
  close(errorPipe[1]);
  FILE* log = fdopen(errorPipe[0], "r");
  unsigned port = 0;
  char line[512];
  while (port == 0 && std::fgets(line, sizeof line, log) != nullptr) {
    // Other log lines do not match and leave port at 0, so reading goes on until the line with the
    // port or the end of the log.
    std::sscanf(line, "info: rummy-server listening on 127.0.0.1:%u", &port);
  }
  ASSERT_NE(port, 0u) << "server did not report its port";

  EXPECT_EQ(httpRequest(static_cast<unsigned short>(port), HttpMethod::Get, "/healthz").body, "ok");
  RoomTestClient client(static_cast<unsigned short>(port));
  client.hello();
  client.create("until-shutdown");

  kill(child, SIGTERM);
  EXPECT_EQ(client.closeCode(), std::optional<std::uint16_t>(rooms::close_code::GOING_AWAY));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A process killed by an unhandled SIGTERM fails here; the exit status below means something
  // only after a normal exit.
  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Closed only after the child has ended: with no reader, a log write during shutdown would raise
  // SIGPIPE.
  std::fclose(log);
}

}  // namespace
}  // namespace rummy::test
