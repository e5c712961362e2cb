// Every limit of the room service answers with its error or close code, and the server keeps serving the
// users who did nothing wrong.

#include "RoomTestClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rummy::test {
namespace {

using rooms::ClientOp;
using rooms::ErrorCode;
using namespace roomprotocol;
using rooms::ServerOp;
namespace close_code = rooms::close_code;

// Runs a room server with very small limits and offends against them over real connections.
// Offences come in two kinds: those that end the connection, read back with closeCode(), and those
// answered by an ERROR frame that leaves it open, read with expectError(). The fixture seats a
// host and a guest in "calm", offender() supplies the misbehaving connection, and each fixture
// test calls expectStillServing() to show that the pair still works. Connection counts need other
// limits, so that test starts its own servers. Many test strings are sized just past the numbers
// set here, so change them together.
rooms::RoomLimits tightLimits() {
  rooms::RoomLimits limits;
  limits.maxFrameBytes = 1024;
  limits.maxNameBytes = 8;
  limits.maxNicknameBytes = 10;
  limits.maxPropertyKeyBytes = 6;
  limits.maxPropertyValueBytes = 12;
  limits.maxProperties = 2;
  limits.maxRpcNameBytes = 16;
  limits.maxRooms = 2;
  limits.maxUsersPerRoom = 4;
  limits.rateLimit = 20;
  limits.handshakeTimeoutSeconds = 1;
  return limits;
}

// A bystander pair in a room of their own: after each offence one of them calls the other.
class LimitsTest : public ::testing::Test {
 protected:
  // The host creates the room and the guest joins second, so they are actors 1 and 2; later checks
  // rely on these numbers. Taking USER_JOINED off the host's connection here leaves the tests to
  // meet only the notices they cause.
  LimitsTest() : mServer(tightLimits()) {
    mHost = std::make_unique<RoomTestClient>(mServer.port());
    mHost->hello("v4.0", "host");
    mHost->create("calm");
    mGuest = std::make_unique<RoomTestClient>(mServer.port());
    mGuest->hello("v4.0", "guest");
    mGuest->join("calm");
    mHost->expect(ServerOp::USER_JOINED);
  }

  // A round trip through the room: the guest calls, the host must receive it stamped with sender
  // 2. A test that lets an offender into "calm" has to read the host's pending notices first,
  // above all calls from the offender, whose stamp would differ.
  void expectStillServing() {
    mGuest->rpc(static_cast<std::uint8_t>(rooms::RpcTarget::OTHERS), "ping", "1");
    EXPECT_EQ(mHost->expectRpc().sender, 2u);
  }

  // With hello set to false the connection stays before its HELLO, for tests that send their own
  // first frame or none at all.
  std::unique_ptr<RoomTestClient> offender(bool hello = true) {
    auto client = std::make_unique<RoomTestClient>(mServer.port());
    if (hello) client->hello("v4.0", "offender");
    return client;
  }

  // Order matters: the server is built first, since the clients need its port, and destroyed last,
  // after both clients are gone.
  TestServer mServer;
  std::unique_ptr<RoomTestClient> mHost;
  std::unique_ptr<RoomTestClient> mGuest;
};

// Only builds the bytes of a HELLO, so a case can carry a version or text that the handshake must
// refuse. The strings are std::string so that a NUL inside them survives.
std::string hello(std::uint16_t version, const std::string& appVersion = "v4.0",
                  const std::string& nick = "n") {
  return RoomTestClient::bytesOf(HelloFrame{version, appVersion, nick});
}

TEST_F(LimitsTest, BadFramesCloseTheConnectionWithTheirCode) {
  // helloFirst decides what the frame is judged as: true sends it after a completed handshake,
  // false makes it the first thing the server reads on that connection.
  struct Case {
    const char* what;
    bool helloFirst;
    std::string frame;
    bool text;
    std::uint16_t code;
  };
  // A name of ten bytes cut after three; a PING with a byte too many.
  const std::string truncatedJoin = RoomTestClient::bytesOf(JoinRoomFrame{"abcdefghij"}).substr(0, 6);
  const std::string trailingPing = RoomTestClient::bytesOf(PingFrame{1}) + '\0';
  // The explicit lengths here and below are needed because the bytes contain NULs or may do so
  // after an edit; a plain literal would end at the first one. This frame ends in a count of
  // 0xffff, 65535 entries, with no byte left for any of them.
  const std::string hugeCount("\x13\x04\xff\xff", 4);
  const std::string badKind("\x20\x01\x00\x07\x01\x00k", 7);
  // The two length bytes announce far more than the five letters that follow, whichever byte comes
  // first, so reading the name would run past the frame.
  const std::string rpcNameOverrun("\x30\x00\xc8\x00short", 9);
  const std::vector<Case> cases = {
      {"oversized frame", true, std::string(2000, '\x30'), false, close_code::TOO_BIG},
      {"text frame", true, "hello", true, close_code::UNSUPPORTED_DATA},
      {"unknown opcode", true, std::string(1, '\x7f'), false, close_code::UNKNOWN_OPCODE},
      {"empty frame", true, std::string(), false, close_code::MALFORMED_FRAME},
      {"truncated string", true, truncatedJoin, false, close_code::MALFORMED_FRAME},
      {"trailing bytes", true, trailingPing, false, close_code::MALFORMED_FRAME},
      {"count beyond the frame", true, hugeCount, false, close_code::MALFORMED_FRAME},
      {"unknown property kind", true, badKind, false, close_code::MALFORMED_FRAME},
      {"RPC name past the end", true, rpcNameOverrun, false, close_code::MALFORMED_FRAME},
      {"unknown protocol version", false, hello(2), false, close_code::UNSUPPORTED_VERSION},
      {"request before HELLO", false, std::string(1, '\x05'), false, close_code::HELLO_EXPECTED},
      {"second HELLO", true, hello(1), false, close_code::HELLO_EXPECTED},
      {"empty application version", false, hello(1, ""), false, close_code::MALFORMED_FRAME},
      {"nickname over the limit", false, hello(1, "v4.0", "elevenchars"), false, close_code::MALFORMED_FRAME},
      {"NUL in the application version", false, hello(1, std::string("a\0b", 3)), false,
       close_code::MALFORMED_FRAME},
      {"nickname not UTF-8", false, hello(1, "v4.0", "\xc3("), false, close_code::MALFORMED_FRAME},
  };
  // Each case needs a fresh connection because the one before it ends closed. A server that does
  // not close gives no matching code, and the label tells which case failed.
  for (const Case& bad : cases) {
    auto client = offender(bad.helloFirst);
    client->sendRaw(bad.frame, bad.text);
    EXPECT_EQ(client->closeCode(), std::optional<std::uint16_t>(bad.code)) << bad.what;
  }
  expectStillServing();
}

TEST_F(LimitsTest, OffendersInARoomLeaveItAndTheOthersAreTold) {
  struct Case {
    std::string frame;
    std::uint16_t code;
  };
  // Beast refuses the oversized frame itself; the unknown opcode is refused by the session.
  const std::vector<Case> cases = {{std::string(5000, '\x30'), close_code::TOO_BIG},
                                   {std::string(1, '\x7f'), close_code::UNKNOWN_OPCODE}};
  // Host and guest hold 1 and 2, so the first offender is 3 and the second 4: a number is not
  // given out again although its holder has left.
  std::uint32_t actor = 3;
  for (const Case& offence : cases) {
    auto client = offender();
    client->join("calm");
    mHost->expect(ServerOp::USER_JOINED);
    mGuest->expect(ServerOp::USER_JOINED);
    client->sendRaw(offence.frame);
    EXPECT_EQ(client->closeCode(), std::optional<std::uint16_t>(offence.code));
    // Both bystanders must be told, and the cause is DISCONNECTED even though it was the server
    // that ended the connection. Reading both notices also clears the way for the next offender's
    // USER_JOINED.
    for (auto* bystander : {mHost.get(), mGuest.get()}) {
      const auto left = bystander->expect(ServerOp::USER_LEFT).as<UserLeftFrame>();
      EXPECT_EQ(left.actor, actor);
      EXPECT_EQ(static_cast<rooms::LeaveCause>(left.cause), rooms::LeaveCause::DISCONNECTED);
    }
    ++actor;
  }
  expectStillServing();
  // The two sessions are the host and the guest; both offenders must be gone from the server's
  // books, not just from the room.
  EXPECT_EQ(mServer.rooms().sessionCount(), 2u) << "a refused session lingers";
}

TEST_F(LimitsTest, SizesAndCountsAreRefusedWithTheirErrorCodes) {
  auto client = offender();
  // Sends a creation that must fail and returns its error. The client stays in the lobby after
  // each refusal, which lets the next attempt be judged on its own fault instead of on being in a
  // room.
  auto createWith = [&](const std::string& name, RoomOptionsForTest options) {
    client->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, name, options));
    return client->expectError(ClientOp::CREATE_ROOM);
  };
  // Nine bytes against a limit of eight. The cases below break one limit each: three properties
  // against two, a key of seven bytes against six, a value of thirteen against twelve. The list of
  // lobby keys is held to the same count of two as the properties.
  EXPECT_EQ(createWith("ninechars", {}), ErrorCode::NAME_INVALID);
  EXPECT_EQ(createWith("", {}), ErrorCode::NAME_INVALID);
  EXPECT_EQ(createWith("r", {5, 3, {}, {}}), ErrorCode::BAD_REQUEST);  // over the users-per-room limit
  EXPECT_EQ(createWith("r", {4, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {}}),
            ErrorCode::TOO_MANY_PROPERTIES);
  EXPECT_EQ(createWith("r", {4, 3, {{"longkey", "1"}}, {}}), ErrorCode::PROPERTY_KEY_INVALID);
  EXPECT_EQ(createWith("r", {4, 3, {{"k", "thirteen-char"}}, {}}), ErrorCode::PROPERTY_VALUE_TOO_LONG);
  EXPECT_EQ(createWith("r", {4, 3, {}, {"a", "b", "c"}}), ErrorCode::TOO_MANY_PROPERTIES);
  // A second room reaches the server's limit of two; a third is refused.
  EXPECT_EQ(client->create("second", {0, 3, {}, {}}).maxUsers, 4u);  // 0 means the server's limit
  // A separate client has to ask, as the first one now sits in "second". With "calm" and "second"
  // the server holds its two rooms.
  auto third = offender();
  EXPECT_EQ(
      [&] {
        third->send(RoomTestClient::createFrame(ClientOp::CREATE_ROOM, "third", {}));
        return third->expectError(ClientOp::CREATE_ROOM);
      }(),
      ErrorCode::TOO_MANY_ROOMS);

  client->send(SetNicknameFrame{"elevenchars"});
  EXPECT_EQ(client->expectError(ClientOp::SET_NICKNAME), ErrorCode::NICKNAME_TOO_LONG);

  // Properties per user count what the user holds after the change.
  client->setProperty("a", "1");
  client->expect(ServerOp::USER_PROPS);
  client->setProperty("b", "2");
  client->expect(ServerOp::USER_PROPS);
  client->setProperty("c", "3");
  EXPECT_EQ(client->expectError(ClientOp::SET_USER_PROPS), ErrorCode::TOO_MANY_PROPERTIES);
  // The user holds "a" and "b", so "c" would have been a third and was refused. Setting "a" again
  // replaces a value and leaves the count at two, so it passes at the limit.
  client->setProperty("a", "replaced");
  client->expect(ServerOp::USER_PROPS);
  client->setProperty("toolongkey", "1");
  EXPECT_EQ(client->expectError(ClientOp::SET_USER_PROPS), ErrorCode::PROPERTY_KEY_INVALID);
  client->setProperty("a", "thirteen-char");
  EXPECT_EQ(client->expectError(ClientOp::SET_USER_PROPS), ErrorCode::PROPERTY_VALUE_TOO_LONG);

  // The name is 27 bytes long against a limit of 16; an empty name gets the same error. The call
  // to target 9 has a valid name, so its BAD_REQUEST comes from the target alone.
  client->rpc(0, "a-remote-call-name-too-long");
  EXPECT_EQ(client->expectError(ClientOp::RPC), ErrorCode::RPC_NAME_INVALID);
  client->rpc(0, "");
  EXPECT_EQ(client->expectError(ClientOp::RPC), ErrorCode::RPC_NAME_INVALID);
  client->rpc(9, "x");
  EXPECT_EQ(client->expectError(ClientOp::RPC), ErrorCode::BAD_REQUEST);
  EXPECT_TRUE(client->isOpen());
  expectStillServing();
}

// A NUL once joined two namespaces: version "a" asking for room "b\0c" reached room "c" of version "a\0b".
TEST_F(LimitsTest, StringsMustBeUtf8WithoutNulAndKeysUnique) {
  const std::string nul("b\0c", 3);
  // The first byte of a two-byte UTF-8 letter without its second. The accepted value near the end
  // of the test has the same byte, completed by 0xab.
  const std::string cut = "\xc3";
  struct Case {
    const char* what;
    ClientFrame request;
    ErrorCode code;
  };
  // These requests are made from the lobby. Their strings and counts stay within the tight limits,
  // so the text or the repeated key is the sole fault: two entries with key "k" are allowed by
  // number but not by name, even when both values are equal. The bytes ed a0 80 would encode the
  // surrogate U+D800, which UTF-8 forbids.
  const std::vector<Case> lobbyCases = {
      {"NUL in a room name", JoinRoomFrame{nul}, ErrorCode::TEXT_INVALID},
      {"a cut letter in a room name", CreateRoomFrame{"r" + cut, {}}, ErrorCode::TEXT_INVALID},
      {"NUL in a property value", CreateRoomFrame{"r", {4, 3, {{"k", nul}}, {}}}, ErrorCode::TEXT_INVALID},
      {"NUL in a lobby key", JoinOrCreateRoomFrame{"r", {4, 3, {}, {nul}}}, ErrorCode::TEXT_INVALID},
      {"a surrogate in a filter", JoinRandomRoomFrame{0, {{"\xed\xa0\x80", "1"}}}, ErrorCode::TEXT_INVALID},
      {"NUL in a nickname", SetNicknameFrame{nul}, ErrorCode::TEXT_INVALID},
      {"a key twice in room properties", CreateRoomFrame{"r", {4, 3, {{"k", "1"}, {"k", "2"}}, {}}},
       ErrorCode::PROPERTY_KEY_REPEATED},
      {"a lobby key twice", CreateRoomFrame{"r", {4, 3, {{"k", "1"}}, {"k", "k"}}},
       ErrorCode::PROPERTY_KEY_REPEATED},
      {"a key twice in a filter", JoinRandomRoomFrame{0, {{"k", "1"}, {"k", "1"}}},
       ErrorCode::PROPERTY_KEY_REPEATED},
  };
  // These requests act on a room the sender is in, so they run after the join; from the lobby they
  // would meet NOT_IN_ROOM instead.
  const std::vector<Case> roomCases = {
      {"NUL in a property key", SetUserPropsFrame{{{nul, "1"}}}, ErrorCode::TEXT_INVALID},
      {"a cut letter in a property value", SetUserPropsFrame{{{"k", cut}}}, ErrorCode::TEXT_INVALID},
      {"NUL in a call name", RpcFrame{0, "f" + nul, {}}, ErrorCode::TEXT_INVALID},
      {"a key set and removed in one update", SetUserPropsFrame{{{"k", "1"}, {"k", std::nullopt}}},
       ErrorCode::PROPERTY_KEY_REPEATED},
  };
  auto client = offender();
  auto refuse = [&](const std::vector<Case>& cases) {
    for (const Case& bad : cases) {
      client->send(bad.request);
      // The first byte of an encoded frame is its opcode, so the operation the error must name is
      // taken from the request itself and the tables need not repeat it.
      EXPECT_EQ(client->expectError(static_cast<ClientOp>(RoomTestClient::bytesOf(bad.request)[0])), bad.code)
          << bad.what;
    }
  };
  refuse(lobbyCases);
  client->join("calm");
  mHost->expect(ServerOp::USER_JOINED);
  mGuest->expect(ServerOp::USER_JOINED);
  refuse(roomCases);
  EXPECT_TRUE(mHost->quiet()) << "a refused request must change nothing";
  EXPECT_TRUE(client->isOpen());
  // Valid UTF-8 beyond ASCII passes.
  client->setProperty("k", "Zo\xc3\xab");
  EXPECT_EQ(mHost->expect(ServerOp::USER_PROPS).as<UserPropsFrame>().update,
            (PropertyUpdate{{"k", "Zo\xc3\xab"}}));
  expectStillServing();
}

TEST_F(LimitsTest, FloodingPastTheRateLimitCloses) {
  auto client = offender();
  // A hundred frames against a rate limit of 20. The loop stops early once the client sees the
  // connection closed, which may happen at a different count in each run.
  for (int i = 0; i < 100 && client->isOpen(); ++i) {
    client->send(PingFrame{static_cast<std::uint32_t>(i)});
  }
  EXPECT_EQ(client->closeCode(), std::optional<std::uint16_t>(close_code::RATE_LIMITED));
  expectStillServing();
}

TEST_F(LimitsTest, SilenceAfterConnectingEndsAtTheHandshakeTime) {
  // The handshake time is one second; waiting up to five leaves room for a slow machine.
  auto silent = offender(false);
  EXPECT_EQ(silent->closeCode(std::chrono::seconds(5)),
            std::optional<std::uint16_t>(close_code::HANDSHAKE_TIMEOUT));
  expectStillServing();
}

// Random bytes behind every opcode, in the lobby and in a room: the server answers or closes, never falls.
TEST_F(LimitsTest, RandomFramesNeverHurtTheServer) {
  const std::vector<std::uint8_t> opcodes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x11, 0x12,
                                             0x13, 0x14, 0x20, 0x21, 0x22, 0x23, 0x30, 0xff};
  // The fixed seed gives the same stream of numbers in each run. Which frame they end up in can
  // still shift, because the inner loop stops drawing as soon as the client is seen closed.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 40; ++round) {
    auto client = offender();
    // Odd rounds attack from inside "calm", even ones from the lobby. The room has four seats and
    // the bystanders take two, so offenders that stayed behind would soon leave none.
    if (round % 2 == 1) {
      client->send(JoinRoomFrame{"calm"});
      const auto joined = client->next();
      ASSERT_TRUE(joined.has_value());
      // Every earlier offender has left, so there is always a seat: a ghost would fill the room.
      EXPECT_EQ(joined->op, static_cast<std::uint8_t>(ServerOp::JOINED)) << "round " << round;
    }
    for (int i = 0; i < 8 && client->isOpen(); ++i) {
      std::string frame(1, static_cast<char>(opcodes[random() % opcodes.size()]));
      // With the opcode a frame has 1 to 41 bytes, far below the size limit of 1024, so it is the
      // content that gets tested and not the length.
      for (int n = length(random); n > 0; --n) frame.push_back(static_cast<char>(byte(random)));
      client->sendRaw(frame);
      client->next(std::chrono::milliseconds(5));
    }
    // After the close, both bystanders are read until they stay silent for 20 ms. A random frame
    // may have been a valid call, and left unread it could be taken for the guest's call in
    // expectStillServing().
    client->close();
    // Whatever the offender did to the room, the bystanders hear of it and carry on.
    while (mHost->next(std::chrono::milliseconds(20))) {
    }
    while (mGuest->next(std::chrono::milliseconds(20))) {
    }
    ASSERT_TRUE(mHost->isOpen() && mGuest->isOpen());
  }
  expectStillServing();
}

TEST(ConnectionLimits, PerAddressAndPerServerLimitsCloseWithTheirCodes) {
  struct Case {
    unsigned perAddress;
    std::size_t total;
    std::uint16_t code;
  };
  // Each case sets one limit to two and the other to a hundred, so the third connection can break
  // just the one under test. It is refused without having sent anything.
  for (const Case& limit :
       {Case{2, 100, close_code::TOO_MANY_FROM_ADDRESS}, Case{100, 2, close_code::SERVER_FULL}}) {
    rooms::RoomLimits limits;
    limits.maxConnectionsPerAddress = limit.perAddress;
    limits.maxConnections = limit.total;
    TestServer server(limits);
    auto first = std::make_unique<RoomTestClient>(server.port());
    first->hello();
    RoomTestClient second(server.port());
    second.hello();
    RoomTestClient refused(server.port());
    EXPECT_EQ(refused.closeCode(), std::optional<std::uint16_t>(limit.code));
    // A freed place can be taken again.
    first->close();
    first.reset();
    std::optional<Frame> welcome;
    // The server notices the closed connection in its own time, so an attempt may still be
    // refused. Each try opens a new connection, as a refused one is of no more use, and pauses 20
    // ms before the next; no frame simply means try again.
    for (int attempt = 0; attempt < 50 && !welcome; ++attempt) {
      RoomTestClient again(server.port());
      again.send(HelloFrame{rooms::PROTOCOL_VERSION, "v4.0", "again"});
      welcome = again.next(std::chrono::milliseconds(500));
      if (!welcome) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ(welcome->op, static_cast<std::uint8_t>(ServerOp::WELCOME));
  }
}

}  // namespace
}  // namespace rummy::test
