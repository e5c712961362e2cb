// Room sessions and HTTP connections are capped to fit the descriptor limit with a reserve: a server
// filled with room sessions refuses the next one with SERVER_FULL and still answers /healthz.

#include "DescriptorLimit.h"
#include "RoomTestClient.h"
#include "platform-services/TempFolder.h"
#include "server-api/LoopbackClient.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rummy::test {
namespace {

using api::testing::LoopbackClient;
using server::ConnectionCaps;
using server::fitToDescriptors;

// The first cap gets at most half of what the reserve leaves, the second gets the rest. With 1024
// descriptors and one thread 960 remain: wanting 2048 and 100000 gives 480 and 480, wanting only
// 100 gives 100 and 860, yet a second cap of 50 does not raise the first above 480.
TEST(DescriptorBudget, CapsTogetherFitTheLimitLessTheReserve) {
  struct Case {
    std::uint64_t descriptors;
    ConnectionCaps wanted;
    unsigned networkThreads;
    ConnectionCaps expected;
  };
  // The rows for 2^20 and UINT64_MAX want less than fits and keep what they ask for; with 10
  // descriptors each cap still comes out as 1, not 0.
  const Case cases[] = {
      {1024, {2048, 100000}, 1, {480, 480}},
      {1024, {100, 100000}, 1, {100, 860}},
      {1024, {2048, 50}, 1, {480, 50}},
      {1024, {2048, 100000}, 5, {474, 474}},  // four more event loops, three descriptors each
      {1u << 20, {2048, 100000}, 64, {2048, 100000}},
      {UINT64_MAX, {2048, 100000}, 1, {2048, 100000}},
      {10, {2048, 100000}, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    const auto caps = fitToDescriptors(c.descriptors, c.wanted, c.networkThreads);
    EXPECT_EQ(caps.httpConnections, c.expected.httpConnections) << c.descriptors;
    EXPECT_EQ(caps.roomSessions, c.expected.roomSessions) << c.descriptors;
    const std::uint64_t reserve = server::descriptorReserve(c.networkThreads);
    // A floor of 1 for each cap cannot fit below the reserve, so the row with 10 descriptors is
    // exempt from the sum.
    if (c.descriptors > reserve * 2) {
      EXPECT_LE(caps.httpConnections + caps.roomSessions + reserve, c.descriptors);
    }
  }
}

TEST(DescriptorBudget, AServerFullOfRoomSessionsRefusesTheNextAndStillAnswersHealthChecks) {
  const std::filesystem::path prlimit = "/usr/bin/prlimit";
  if (!std::filesystem::exists(prlimit)) GTEST_SKIP() << "no prlimit to start the server with a low limit";
  constexpr int DESCRIPTORS = 256;
  platform::testing::TempFolder folder;
  // The server as a service manager with a low hard limit would start it; exec keeps the process.
  const auto launcher = folder.path() / "low-limit-server";
  {
    std::ofstream script(launcher);
    script << "#!/bin/sh\nexec " << prlimit.string() << " --nofile=" << DESCRIPTORS << ":" << DESCRIPTORS
           << " " << RUMMY_SERVER_PATH << " \"$@\"\n";
  }
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  // Every client here comes from loopback, so the per-address limits are set to 1000, well above
  // the 256 descriptors, to keep them from refusing a session before the total cap does.
  testing::ServerProcess server(
      launcher.string(),
      {"--max-connections-per-address", "1000", "--max-http-connections-per-address", "1000", "--data",
       (folder.path() / "data").string(), "--threads", "2"},
      folder.path() / "server.log");
  ASSERT_TRUE(server.error().empty()) << server.error();

  std::vector<std::unique_ptr<RoomTestClient>> held;
  std::optional<std::uint16_t> refusal;
  std::string failure;
  // Sessions are opened until one is refused or something fails; the size bound is a backstop, as
  // a process with 256 descriptors cannot hold 256 sockets besides its own files.
  while (!refusal && failure.empty() && held.size() < DESCRIPTORS) {
    try {
      auto client = std::make_unique<RoomTestClient>(server.port());
      client->send(roomprotocol::HelloFrame{rooms::PROTOCOL_VERSION, "v4.0", "holder"});
      auto frame = client->next(std::chrono::seconds(3));
      if (frame && frame->op == static_cast<std::uint8_t>(rooms::ServerOp::WELCOME)) {
        held.push_back(std::move(client));
      } else {
        // No frame in time, or one other than WELCOME, counts as a refusal only if a close code
        // follows; otherwise the failure text ends the loop.
        refusal = client->closeCode(std::chrono::seconds(3));
        if (!refusal) failure = "neither welcomed nor closed";
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  EXPECT_TRUE(failure.empty()) << "after " << held.size() << " sessions: " << failure;
  EXPECT_EQ(refusal, std::optional<std::uint16_t>(rooms::close_code::SERVER_FULL)) << held.size();
  EXPECT_GT(held.size(), 0u);
  // The held sessions are still open here, so this request needs a descriptor that the session cap
  // left free.
  const auto health = LoopbackClient(server.port()).get("/healthz");
  ASSERT_TRUE(health.has_value()) << server.log();
  EXPECT_EQ(health->status, server::HttpStatus::Ok);
}

}  // namespace
}  // namespace rummy::test
