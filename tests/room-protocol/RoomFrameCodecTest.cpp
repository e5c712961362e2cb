/*
 * Turns sample room frames into bytes and back, and checks that bad bytes are refused with a
 * readable reason. The two sample lists feed one round-trip helper, and the server list is also
 * cut short and padded byte by byte. Other tests spell out bytes by hand, because a round trip
 * alone would still pass if the encoder and the decoder shared a mistake. On failure the decoders
 * return an empty result and fill the error string, while the encoder just returns an empty
 * result.
 */
#include "room-protocol/RoomFrameCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rummy::roomprotocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that 0x81 and 'k' can stand in one list without a narrowing error; each value
// keeps its low eight bits.
Bytes bytesOf(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Adds the bare characters with no length in front, so the caller writes the two length bytes
// first, as 0x04, 0x00 before "v4.0".
void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

const WireUser ALICE{1, "Alice", {{"reason", "switchtoai"}}};
const WireUser BOB{3, "Bob", {}};

// The values include edge cases: a room list with and without a cursor, a nickname outside ASCII,
// a property change that removes its key, and RPC arguments holding 0 and 255.
std::vector<ClientFrame> sampleClientFrames() {
  return {
      HelloFrame{1, "v4.0", "Alice"},
      PingFrame{0xdeadbeef},
      SetNicknameFrame{"Zoë"},
      SetKeepAliveFrame{35},
      ListRoomsFrame{},
      ListRoomsFrame{0x01020304},
      CreateRoomFrame{"CBRoom134", WireRoomOptions{4, 7, {{"RUMMY", "4"}}, {"RUMMY"}}},
      JoinRoomFrame{"12345"},
      JoinOrCreateRoomFrame{"54321", WireRoomOptions{2, 3, {}, {}}},
      JoinRandomRoomFrame{4, {{"RUMMY", "4"}}},
      ClaimSeatFrame{"9f86d081884c7d659a2feaa0c55ad015"},
      LeaveRoomFrame{},
      SetUserPropsFrame{{{"reason", "wrongshow"}, {"old", std::nullopt}}},
      SetRoomStateFrame{3, 0},
      SetMasterFrame{2},
      CloseUserFrame{4},
      RpcFrame{0x80, "setCardIndices", {1, 2, 3, 0, 255}},
      TableFrame{{1, 3, 2, 7, 0}},
  };
}

// The truncation test cuts these frames too, so a new kind whose last field runs to the end must
// also be named in `endsInBytes`.
std::vector<ServerFrame> sampleServerFrames() {
  return {
      WelcomeFrame{1, 30, 60, 16384, 16},
      PongFrame{7},
      RoomListFrame{
          {WireRoomListing{"CBRoom1", 2, 4, 3, {{"RUMMY", "4"}}}, WireRoomListing{"x", 0, 2, 0, {}}},
          0x0a0b0c0d},
      RoomListFrame{},
      ErrorFrame{0x13, 8, "no room fits"},
      KeepAliveSetFrame{35},
      JoinedFrame{1, "CBRoom1", 3, 1, 4, 7, {{"RUMMY", "4"}}, {"RUMMY"}, {ALICE, BOB}},
      LeftFrame{},
      UserJoinedFrame{BOB},
      UserLeftFrame{1, 2, {{"reason", "gameover"}}},
      MasterChangedFrame{3, 1},
      UserPropsFrame{3, {{"reason", "switchtoai"}, {"gone", std::nullopt}}},
      RoomStateFrame{2},
      UserNicknameFrame{3, "Robert"},
      RedirectFrame{"ws://10.0.0.7:8080/rooms", "9f86d081884c7d659a2feaa0c55ad015"},
      RpcEventFrame{2, 1, "onNewCardTaken", {9, 8, 7}},
      TableUpdateFrame{{1, 2, 0}},
  };
}

// Frames whose last field runs to the end: any cut after the header still parses (shorter arguments).
bool endsInBytes(std::uint8_t opcode) {
  return opcode == static_cast<std::uint8_t>(ClientOp::RPC) ||
         opcode == static_cast<std::uint8_t>(ServerOp::RPC_EVENT) ||
         opcode == static_cast<std::uint8_t>(ClientOp::TABLE) ||
         opcode == static_cast<std::uint8_t>(ServerOp::TABLE_UPDATE);
}

// decode(encode(f)) == f, and encode(decode(b)) == b for the bytes that came out.
template <class Frame, class Decode>
void expectRoundTrip(const Frame& frame, Decode decode) {
  // A failed ASSERT leaves this helper but not the test, so the caller's loop goes on with its
  // next frame.
  auto bytes = encodeFrame(frame);
  ASSERT_TRUE(bytes) << frame.index();
  std::string error;
  auto decoded = decode(*bytes, error);
  ASSERT_TRUE(decoded) << opcodeName((*bytes)[0]) << ": " << error;
  EXPECT_EQ(*decoded, frame) << opcodeName((*bytes)[0]);
  // A field that the comparison above happened to leave out would still show up here, as different
  // bytes.
  EXPECT_EQ(encodeFrame(*decoded), bytes) << opcodeName((*bytes)[0]);
}

TEST(RoomFrameCodec, EveryFrameRoundTripsInBothDirections) {
  for (const auto& frame : sampleClientFrames()) {
    expectRoundTrip(frame, decodeClientFrame);
    std::string error;
    EXPECT_FALSE(decodeServerFrame(*encodeFrame(frame), error)) << "a client opcode is not a server frame";
  }
  for (const auto& frame : sampleServerFrames()) expectRoundTrip(frame, decodeServerFrame);
}

// Bytes as another client may send them: keys out of order, a key twice, an update setting and removing
// one key. The frame holds them as sent and gives back the same bytes; refusing them is the receiver's part.
TEST(RoomFrameCodec, DecodedBytesEncodeBackUnchanged) {
  // The first frame has 'z' before 'a' and the second has 'k' twice. Properties kept in a map
  // would be sorted in the one and lose a pair in the other, so the list must stay in wire order.
  const std::vector<Bytes> wire = {
      bytesOf({0x13, 0, 2, 0, 1, 0, 'z', 1, 0, '1', 1, 0, 'a', 0, 0}),
      bytesOf({0x13, 0, 2, 0, 1, 0, 'k', 1, 0, '1', 1, 0, 'k', 1, 0, '2'}),
      bytesOf({0x20, 2, 0, 1, 1, 0, 'k', 1, 0, 'v', 0, 1, 0, 'k'}),
      bytesOf({0x10, 1, 0, 'r', 4, 7, 0, 0, 2, 0, 1, 0, 'b', 1, 0, 'a'}),
      bytesOf({0x30, 0x83, 1, 0, 'f', 0, 0xff, 0}),
  };
  for (const auto& bytes : wire) {
    std::string error;
    auto frame = decodeClientFrame(bytes, error);
    ASSERT_TRUE(frame) << error;
    EXPECT_EQ(encodeFrame(*frame), bytes) << opcodeName(bytes[0]);
  }
}

TEST(RoomFrameCodec, MatchesTheDocumentedBytes) {
  // The opcode 0x01 comes first, then the version as two bytes with the low one first, then each
  // string behind its own two-byte length.
  Bytes hello = bytesOf({0x01, 0x01, 0x00, 0x04, 0x00});
  append(hello, "v4.0");
  hello.insert(hello.end(), {0x05, 0x00});
  append(hello, "Alice");
  EXPECT_EQ(encodeFrame(ClientFrame(HelloFrame{1, "v4.0", "Alice"})), hello);

  // Read low byte first, 0x1e 0x00 is 30, 0x3c 0x00 is 60 and the four bytes 0x00 0x40 0x00 0x00
  // are 16384.
  Bytes welcome = bytesOf({0x81, 0x01, 0x00, 0x1e, 0x00, 0x3c, 0x00, 0x00, 0x40, 0x00, 0x00, 0x10, 0x00});
  std::string error;
  auto decoded = decodeServerFrame(welcome, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(std::get<WelcomeFrame>(*decoded), (WelcomeFrame{1, 30, 60, 16384, 16}));

  Bytes random = bytesOf({0x13, 0x04, 0x01, 0x00, 0x05, 0x00});
  append(random, "RUMMY");
  random.insert(random.end(), {0x01, 0x00});
  append(random, "4");
  EXPECT_EQ(encodeFrame(ClientFrame(JoinRandomRoomFrame{4, {{"RUMMY", "4"}}})), random);

  // The arguments have no length of their own, so with none given the frame ends after the 14
  // (0x0e) letters of the name.
  Bytes rpc = bytesOf({0x30, 0x00, 0x0e, 0x00});
  append(rpc, "onPlayersFound");
  EXPECT_EQ(encodeFrame(ClientFrame(RpcFrame{0, "onPlayersFound", {}})), rpc);

  // The list's cursors: after the request's opcode; after the rooms of the answer.
  EXPECT_EQ(encodeFrame(ClientFrame(ListRoomsFrame{0x64})), bytesOf({0x05, 0x64, 0x00, 0x00, 0x00}));
  // One room: its name "r", the values 1, 4 and 3 in a byte each, and a property count of zero.
  // The cursor 200 (0xc8) follows in four bytes.
  Bytes list =
      bytesOf({0x83, 0x01, 0x00, 0x01, 0x00, 'r', 0x01, 0x04, 0x03, 0x00, 0x00, 0xc8, 0x00, 0x00, 0x00});
  EXPECT_EQ(encodeFrame(ServerFrame(RoomListFrame{{WireRoomListing{"r", 1, 4, 3, {}}}, 200})), list);

  // A property update: kind 1 carries a value, kind 0 does not.
  Bytes props = bytesOf({0x20, 0x02, 0x00, 0x01, 0x01, 0x00, 'k', 0x01, 0x00, 'v', 0x00, 0x01, 0x00, 'r'});
  EXPECT_EQ(encodeFrame(ClientFrame(SetUserPropsFrame{{{"k", "v"}, {"r", std::nullopt}}})), props);
}

TEST(RoomFrameCodec, EveryTruncationAndTrailingByteIsAnError) {
  std::vector<Bytes> encoded;
  for (const auto& frame : sampleServerFrames()) encoded.push_back(*encodeFrame(frame));
  for (const auto& bytes : encoded) {
    const std::string name = opcodeName(bytes[0]);
    std::string error;
    // RPC_EVENT's arguments and TABLE_UPDATE's message run to the end; cutting into what comes before them
    // must still fail.
    const std::size_t checked = bytes[0] == static_cast<std::uint8_t>(ServerOp::RPC_EVENT)
                                    ? 1 + 4 + 1 + 2 + std::string("onNewCardTaken").size()
                                : endsInBytes(bytes[0]) ? 1
                                                        : bytes.size();
    // Starts at 1 because an empty frame gives another error, "empty". For RPC_EVENT the bound is
    // 1 + 4 + 1 + 2 + 14 = 22, so the longest cut, 21 bytes, still lacks the last letter of the
    // name; for TABLE_UPDATE the bound of 1 leaves no cut to try.
    for (std::size_t length = 1; length < checked; ++length) {
      // Without this, the message left by the cut before could satisfy the check below.
      error.clear();
      EXPECT_FALSE(decodeServerFrame(std::span(bytes.data(), length), error)) << name << " cut to " << length;
      EXPECT_NE(error.find("truncated"), std::string::npos) << name << ": " << error;
    }
    // In these frames one more byte is simply a longer argument or message, so it cannot be told
    // from a good frame.
    if (endsInBytes(bytes[0])) continue;
    Bytes longer = bytes;
    longer.push_back(0);
    error.clear();
    EXPECT_FALSE(decodeServerFrame(longer, error)) << name;
    EXPECT_NE(error.find("trailing"), std::string::npos) << name << ": " << error;
  }
}

TEST(RoomFrameCodec, MalformedServerFramesAreClearErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"unknown opcode", bytesOf({0x42}), "unknown opcode 0x42"},
      {"a client opcode", bytesOf({0x02, 1, 2, 3, 4}), "unknown opcode"},
      // A string length far past the frame's end.
      {"string length past the end", bytesOf({0x97, 1, 0, 0, 0, 0xff, 0xff, 'x'}), "truncated"},
      // 65535 rooms announced, none present: fails without reading or reserving past the input.
      {"count past the end", bytesOf({0x83, 0xff, 0xff}), "truncated"},
      {"users past the end", bytesOf({0x92, 1, 0, 0, 0, 0, 0, 0xff, 0xff}), "truncated"},
      {"unknown property kind", bytesOf({0x95, 1, 0, 0, 0, 1, 0, 7, 1, 0, 'k'}),
       "unknown property change kind 7"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decodeServerFrame(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

TEST(RoomFrameCodec, FieldsOverTheirLengthPrefixAreNotEncoded) {
  // A two-byte length ends at 65535. Cut to sixteen bits, 70000 would go out as 4464 and the rest
  // of the text would be read as the fields that follow.
  const std::string huge(70000, 'x');
  EXPECT_FALSE(encodeFrame(ClientFrame(SetNicknameFrame{huge})));
  EXPECT_FALSE(encodeFrame(ClientFrame(JoinRoomFrame{huge})));
  EXPECT_FALSE(encodeFrame(ClientFrame(RpcFrame{0, huge, {}})));
  PropertyList many;
  // Every key here is short, so it is the number of pairs, also held in two bytes, that does not
  // fit.
  for (int i = 0; i < 70000; ++i) many.emplace_back("k" + std::to_string(i), "");
  EXPECT_FALSE(encodeFrame(ClientFrame(JoinRandomRoomFrame{0, many})));
  // The largest string that fits still encodes and decodes.
  const std::string largest(65535, 'y');
  // 65535 is the limit itself, so a check that is off by one would refuse this string.
  auto bytes = encodeFrame(ClientFrame(SetNicknameFrame{largest}));
  ASSERT_TRUE(bytes);
  std::string error;
  auto decoded = decodeClientFrame(*bytes, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(std::get<SetNicknameFrame>(*decoded).nickname, largest);
}

}  // namespace
}  // namespace rummy::roomprotocol
