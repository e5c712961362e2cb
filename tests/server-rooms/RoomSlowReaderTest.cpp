// A reader that takes nothing: what waits for it in the server is bounded by --max-queued-bytes, past which
// it is closed with 4010, once, while its room goes on.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>

namespace rummy::test {
namespace {

using rooms::ServerOp;
using namespace roomprotocol;

TEST(RoomSlowReader, PastTheQueuedBytesLimitItIsClosedWith4010AndItsRoomGoesOn) {
  rooms::RoomLimits limits;
  limits.rateLimit = 0;
  limits.senderBytesPerSecond = 0;
  limits.roomBytesPerSecond = 0;
  limits.maxQueuedBytes = 64 * 1024;
  TestServer server(limits);
  RoomTestClient sender(server.port());
  sender.hello("v4.0", "sender");
  sender.create("table");
  RoomTestClient slow(server.port());
  slow.hello("v4.0", "slow");
  slow.join("table");
  sender.expect(ServerOp::USER_JOINED);
  RoomTestClient witness(server.port());
  witness.hello("v4.0", "witness");
  witness.join("table");
  sender.expect(ServerOp::USER_JOINED);

  // The socket buffers between the server and the slow reader take a few MB before anything waits in the
  // server; the witness takes every call, so only the slow reader falls behind.
  const auto& dropped = server.rooms().metrics().droppedSlow;
  const std::string args(15000, 'x');
  constexpr int MOST_CALLS = 4000;  // 60 MB
  int calls = 0;
  while (dropped.load() == 0 && calls < MOST_CALLS) {
    sender.rpc(static_cast<std::uint8_t>(RpcTarget::OTHERS), "bulk", args);
    ASSERT_EQ(witness.expectRpc().args.size(), args.size()) << "call " << calls;
    ++calls;
  }
  ASSERT_EQ(dropped.load(), 1u) << "after " << calls << " calls";
  RecordProperty("calls_before_the_close", calls);
  EXPECT_EQ(slow.closeCode(), std::optional<std::uint16_t>(close_code::SLOW_CONSUMER));
  for (RoomTestClient* member : {&sender, &witness}) {
    const auto left = member->expect(ServerOp::USER_LEFT).as<UserLeftFrame>();
    EXPECT_EQ(left.actor, 2u);
    EXPECT_EQ(left.cause, static_cast<std::uint8_t>(rooms::LeaveCause::DISCONNECTED));
  }
  sender.rpc(static_cast<std::uint8_t>(RpcTarget::OTHERS), "small", "1");
  EXPECT_EQ(witness.expectRpc().name, "small");
  EXPECT_EQ(dropped.load(), 1u) << "closed once";
}

}  // namespace
}  // namespace rummy::test
