// Byte budgets: a sender of large calls, or a room whose senders together relay too much, is read more
// slowly; every call still arrives, in order, and nobody is dropped, the receivers least of all.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ServerOp;

constexpr std::size_t CALL_BYTES = 8 * 1024;
constexpr std::size_t BUDGET = 32 * 1024;  // bytes per second, bursts of twice that

TEST(RoomByteBudget, OverTheBudgetTheSenderIsSlowedAndItsPeersStay) {
  struct Case {
    const char* what;
    std::size_t senderBytesPerSecond;
    std::size_t roomBytesPerSecond;
    int senders;
  };
  const Case cases[] = {
      {"one sender over its own budget", BUDGET, 0, 1},
      {"two senders within theirs, over the room's", 0, BUDGET, 2},
  };
  for (const Case& c : cases) {
    rooms::RoomLimits limits;
    limits.rateLimit = 0;
    limits.senderBytesPerSecond = c.senderBytesPerSecond;
    limits.roomBytesPerSecond = c.roomBytesPerSecond;
    TestServer server(limits);
    std::vector<std::unique_ptr<RoomTestClient>> users;
    for (int i = 0; i < 3; ++i) {
      users.push_back(std::make_unique<RoomTestClient>(server.port()));
      users.back()->hello("v4.0", "u" + std::to_string(i));
      if (i == 0) {
        users.back()->create("budget");
      } else {
        users.back()->join("budget");
      }
      for (int j = 0; j < i; ++j) users[j]->expect(ServerOp::USER_JOINED);
    }
    // 96 KiB in all: the burst of 64 KiB passes at once, the rest waits for the budget, about 0.75 s.
    constexpr int CALLS = 12;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) {
      const std::string args(CALL_BYTES, static_cast<char>('a' + i));
      users[i % c.senders]->rpc(static_cast<std::uint8_t>(rooms::RpcTarget::OTHERS), "bulk", args);
    }
    RoomTestClient& receiver = *users[2];
    std::vector<int> seen(3, 0);
    for (int i = 0; i < CALLS; ++i) {
      const RpcEvent event = receiver.expectRpc();
      ASSERT_EQ(event.args.size(), CALL_BYTES) << c.what;
      const int sender = static_cast<int>(event.sender) - 1;
      ASSERT_LT(sender, c.senders) << c.what;
      // Each sender's calls arrive in the order sent: call n of sender s is call s + n * senders.
      EXPECT_EQ(event.args[0], static_cast<char>('a' + sender + seen[sender]++ * c.senders)) << c.what;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(500)) << c.what << ": the budget did not slow the sender";
    for (const auto& user : users) EXPECT_TRUE(user->isOpen()) << c.what;
    EXPECT_EQ(server.rooms().metrics().droppedSlow.load(), 0u) << c.what;
    // The room still serves small calls.
    users[0]->rpc(static_cast<std::uint8_t>(rooms::RpcTarget::OTHERS), "small", "1");
    EXPECT_EQ(receiver.expectRpc().name, "small") << c.what;
  }
}

// While a sender waits out its budget the server reads nothing of it, its pings included: the wait is not
// silence. Once reading resumes the keep-alive counts again.
TEST(RoomByteBudget, ASenderHeldByItsBudgetOutlivesAShorterKeepAlive) {
  rooms::RoomLimits limits;
  limits.rateLimit = 0;
  limits.senderBytesPerSecond = 4 * 1024;  // bursts of 8 KiB
  TestServer server(limits);
  RoomTestClient sender(server.port());
  sender.hello("v4.0", "sender");
  sender.create("held");
  RoomTestClient receiver(server.port());
  receiver.hello("v4.0", "receiver");
  receiver.join("held");
  sender.expect(ServerOp::USER_JOINED);
  sender.send(roomprotocol::SetKeepAliveFrame{1});
  sender.expect(ServerOp::KEEPALIVE_SET);

  // 14 KiB against a burst of 8 KiB: about 1.5 s before the server reads the sender again.
  const auto start = std::chrono::steady_clock::now();
  sender.rpc(static_cast<std::uint8_t>(rooms::RpcTarget::OTHERS), "bulk", std::string(14 * 1024, 'b'));
  EXPECT_EQ(receiver.expectRpc().name, "bulk");
  sender.send(roomprotocol::PingFrame{5});
  EXPECT_EQ(sender.expect(ServerOp::PONG).as<roomprotocol::PongFrame>().token, 5u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the sender was not held";
  EXPECT_TRUE(receiver.quiet()) << "the others were told the sender left";

  // Silent from here on, the sender is dropped after its one second.
  EXPECT_EQ(sender.closeCode(), std::optional<std::uint16_t>(rooms::close_code::KEEPALIVE_EXPIRED));
}

}  // namespace
}  // namespace rummy::test
