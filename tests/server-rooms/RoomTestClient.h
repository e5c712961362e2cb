#pragma once
// A blocking WebSocket client of the room protocol for tests: every wait is bounded in time.

#include "Protocol.h"
#include "room-protocol/RoomFrameCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rummy::test {

struct Frame {
  std::uint8_t op = 0;
  std::string bytes;  // the whole frame, opcode included

  // The frame as the shared codec decodes it; fails the test unless it is a well-formed `T`.
  template <class T>
  T as() const {
    std::string error;
    auto frame = roomprotocol::decodeServerFrame(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
    if (!frame) {
      ADD_FAILURE() << "malformed frame: " << error;
    } else if (const T* typed = std::get_if<T>(&*frame)) {
      return *typed;
    } else {
      ADD_FAILURE() << "expected " << T::NAME << ", got " << roomprotocol::opcodeName(op);
    }
    return {};
  }
};

struct JoinedRoom {
  bool created = false;
  std::string name;
  std::uint32_t self = 0;
  std::uint32_t master = 0;
  unsigned maxUsers = 0;
  std::uint8_t flags = 0;
  std::vector<std::uint32_t> actors;
};

struct RpcEvent {
  std::uint32_t sender = 0;
  std::uint8_t target = 0;
  std::string name;
  std::string args;
};

struct RoomOptionsForTest {
  unsigned maxUsers = 4;
  std::uint8_t flags = rooms::room_flag::OPEN | rooms::room_flag::VISIBLE;
  rooms::Properties properties;
  std::vector<std::string> lobbyKeys;
};

class RoomTestClient {
 public:
  static constexpr auto WAIT = std::chrono::seconds(5);

  explicit RoomTestClient(unsigned short port);
  ~RoomTestClient();

  // Connects and says HELLO; fails the test unless WELCOME comes back.
  void hello(const std::string& appVersion = "v4.0", const std::string& nickname = "player");

  void sendRaw(const std::string& bytes, bool text = false);
  void send(const roomprotocol::ClientFrame& frame) { sendRaw(bytesOf(frame)); }
  // A frame's bytes by the shared codec, for tests that cut or extend them.
  static std::string bytesOf(const roomprotocol::ClientFrame& frame);

  // The next frame, or nothing when none arrives within `wait` or the connection closed.
  std::optional<Frame> next(std::chrono::milliseconds wait = WAIT);
  // The next frame, which must have opcode `op`.
  Frame expect(rooms::ServerOp op);
  // True when nothing arrives within `wait`.
  bool quiet(std::chrono::milliseconds wait = std::chrono::milliseconds(150));
  // Reads until the server closes; the close code, or nothing on a timeout or a drop without a close frame.
  std::optional<std::uint16_t> closeCode(std::chrono::milliseconds wait = WAIT);

  JoinedRoom create(const std::string& name, const RoomOptionsForTest& options = {});
  JoinedRoom join(const std::string& name);
  JoinedRoom joinOrCreate(const std::string& name, const RoomOptionsForTest& options = {});
  JoinedRoom joinRandom(unsigned maxUsers, const rooms::Properties& filter);
  // Sends a request and returns the error code of the ERROR answer (which must name the request).
  rooms::ErrorCode expectError(rooms::ClientOp request);

  void rpc(std::uint8_t target, const std::string& name, const std::string& args = {});
  RpcEvent expectRpc();
  void setProperty(const std::string& key, const std::string& value);
  void close();
  // Writes bytes straight to the TCP connection (below WebSocket framing) and then drops it.
  void abortAfter(const std::string& rawBytes);
  bool isOpen() const { return mOpen; }

  static roomprotocol::ClientFrame createFrame(rooms::ClientOp op, const std::string& name,
                                               const RoomOptionsForTest& options);
  static JoinedRoom parseJoined(const Frame& frame);

 private:
  // One read is always pending; frames queue up here until a test asks for them.
  void readLoop();
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds wait);

  // The WebSocket and its io_context, kept in RoomTestClient.cpp so that Beast stays out of the tests.
  struct Connection;
  std::unique_ptr<Connection> mConnection;
  std::deque<Frame> mFrames;
  bool mOpen = false;
  std::optional<std::uint16_t> mCloseCode;
};

}  // namespace rummy::test
