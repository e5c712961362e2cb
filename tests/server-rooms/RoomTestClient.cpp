/*
 * Drives one WebSocket on a private io_context that turns only while a call waits in runUntil, so
 * handlers run on the test's own thread and no locking is needed. The constructor connects,
 * finishes the handshake and then starts readLoop, whose handler queues arriving frames or records
 * the close. Requests are encoded by the shared codec and written by sendRaw. Answers come off the
 * queue through next, which expect and the typed helpers build on, so frames must be consumed in
 * the order they arrived.
 */
#include "RoomTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace rummy::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using rooms::ClientOp;
using rooms::ServerOp;
using namespace roomprotocol;

// The context is declared first so that it is destroyed after the socket that runs on it.
struct RoomTestClient::Connection {
  boost::asio::io_context context;
  websocket::stream<boost::asio::ip::tcp::socket> socket{context};
  beast::flat_buffer buffer;
};

RoomTestClient::RoomTestClient(unsigned short port) : mConnection(std::make_unique<Connection>()) {
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(mConnection->socket).connect(endpoint);
  bool done = false;
  beast::error_code error;
  mConnection->socket.async_handshake("127.0.0.1", "/rooms", [&](beast::error_code ec) {
    error = ec;
    done = true;
  });
  // A timeout and a failed handshake both throw, so a test never holds a client that is not
  // connected.
  if (!runUntil([&] { return done; }, WAIT) || error) {
    throw std::runtime_error("WebSocket handshake failed: " + error.message());
  }
  mConnection->socket.binary(true);
  mOpen = true;
  readLoop();
}

// Runs at most one handler at a time and checks `done` again after each, so it returns as soon as
// the condition holds. The condition is tested before the deadline, so one that is already true
// succeeds even with a wait of zero.
bool RoomTestClient::runUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    // A context that ran out of work stays stopped, and run_one_for would return at once without
    // running anything added since.
    mConnection->context.restart();
    mConnection->context.run_one_for(until - now);
  }
  return true;
}

// Each successful read starts the next from its handler; an error ends the chain and marks the
// client closed. Any wait can run this handler, so frames that arrive during a send are queued,
// not lost.
void RoomTestClient::readLoop() {
  mConnection->socket.async_read(mConnection->buffer, [this](beast::error_code ec, std::size_t) {
    if (ec) {
      mOpen = false;
      // The server's close frame was read even when the teardown after it failed (the server had gone).
      const auto code = static_cast<std::uint16_t>(mConnection->socket.reason().code);
      // Zero means no close code was received, and mCloseCode then stays empty.
      if (code != 0) mCloseCode = code;
      return;
    }
    Frame frame;
    const auto data = mConnection->buffer.cdata();
    frame.bytes.assign(static_cast<const char*>(data.data()), data.size());
    frame.op = frame.bytes.empty() ? 0 : static_cast<std::uint8_t>(frame.bytes[0]);
    // async_read appends to the buffer, so without this the next message would begin with the
    // bytes of this one. The frame has its own copy by now.
    mConnection->buffer.consume(mConnection->buffer.size());
    mFrames.push_back(std::move(frame));
    readLoop();
  });
}

// Drops the TCP connection with no closing handshake. The pending read captured `this`, but its
// handler cannot run any more because nothing turns the context after this.
RoomTestClient::~RoomTestClient() {
  boost::system::error_code ignored;
  beast::get_lowest_layer(mConnection->socket).close(ignored);
}

void RoomTestClient::hello(const std::string& appVersion, const std::string& nickname) {
  send(HelloFrame{rooms::PROTOCOL_VERSION, appVersion, nickname});
  expect(ServerOp::WELCOME);
}

std::string RoomTestClient::bytesOf(const ClientFrame& frame) {
  auto bytes = encodeFrame(frame);
  if (!bytes) {
    ADD_FAILURE() << "a field does not fit its length prefix";
    return {};
  }
  return std::string(bytes->begin(), bytes->end());
}

void RoomTestClient::sendRaw(const std::string& bytes, bool text) {
  if (!mOpen) {
    ADD_FAILURE() << "send on a closed connection";
    return;
  }
  // async_write does not copy the bytes; the handler shares ownership of them so that they live
  // until the write ends.
  auto buffer = std::make_shared<std::string>(bytes);
  mConnection->socket.text(text);
  bool done = false;
  mConnection->socket.async_write(boost::asio::buffer(*buffer),
                                  [&done, buffer](beast::error_code, std::size_t) { done = true; });
  runUntil([&] { return done; }, WAIT);
  mConnection->socket.binary(true);
}

// Frames queued before a close are still handed out; only an empty queue gives nothing.
std::optional<Frame> RoomTestClient::next(std::chrono::milliseconds wait) {
  runUntil([&] { return !mFrames.empty() || !mOpen; }, wait);
  if (mFrames.empty()) return std::nullopt;
  Frame frame = std::move(mFrames.front());
  mFrames.pop_front();
  return frame;
}

// A frame with another opcode is still consumed and returned, with a non-fatal failure. When
// nothing came, the result is an empty frame with opcode 0.
Frame RoomTestClient::expect(ServerOp op) {
  auto frame = next();
  if (!frame) {
    ADD_FAILURE() << "expected opcode " << int(op) << ", got nothing"
                  << (mCloseCode ? " (closed with " + std::to_string(*mCloseCode) + ")" : std::string());
    return {};
  }
  EXPECT_EQ(frame->op, static_cast<std::uint8_t>(op)) << "unexpected frame";
  return *frame;
}

// A frame that does arrive is consumed and fails the test. A close ends the wait early and counts
// as quiet.
bool RoomTestClient::quiet(std::chrono::milliseconds wait) {
  auto frame = next(wait);
  if (frame) ADD_FAILURE() << "unexpected frame with opcode " << int(frame->op);
  return !frame;
}

// Frames still queued are discarded, even after a timeout, so anything the test wants to check
// must be read before this call.
std::optional<std::uint16_t> RoomTestClient::closeCode(std::chrono::milliseconds wait) {
  runUntil([&] { return !mOpen; }, wait);
  mFrames.clear();
  return mCloseCode;
}

ClientFrame RoomTestClient::createFrame(ClientOp op, const std::string& name,
                                        const RoomOptionsForTest& options) {
  const WireRoomOptions wire{static_cast<std::uint8_t>(options.maxUsers), options.flags, options.properties,
                             options.lobbyKeys};
  if (op == ClientOp::JOIN_OR_CREATE_ROOM) return JoinOrCreateRoomFrame{name, wire};
  return CreateRoomFrame{name, wire};
}

// Anything but JOINED gives a default room, so a failed expect does not add a second failure from
// decoding.
JoinedRoom RoomTestClient::parseJoined(const Frame& frame) {
  JoinedRoom room;
  if (frame.op != static_cast<std::uint8_t>(ServerOp::JOINED)) return room;
  const auto joined = frame.as<JoinedFrame>();
  room.created = joined.created == 1;
  room.name = joined.name;
  room.self = joined.selfActor;
  room.master = joined.masterActor;
  room.maxUsers = joined.maxUsers;
  room.flags = joined.flags;
  for (const auto& user : joined.users) room.actors.push_back(user.actor);
  return room;
}

JoinedRoom RoomTestClient::create(const std::string& name, const RoomOptionsForTest& options) {
  send(createFrame(ClientOp::CREATE_ROOM, name, options));
  return parseJoined(expect(ServerOp::JOINED));
}

JoinedRoom RoomTestClient::joinOrCreate(const std::string& name, const RoomOptionsForTest& options) {
  send(createFrame(ClientOp::JOIN_OR_CREATE_ROOM, name, options));
  return parseJoined(expect(ServerOp::JOINED));
}

JoinedRoom RoomTestClient::join(const std::string& name) {
  send(JoinRoomFrame{name});
  return parseJoined(expect(ServerOp::JOINED));
}

JoinedRoom RoomTestClient::joinRandom(unsigned maxUsers, const rooms::Properties& filter) {
  send(JoinRandomRoomFrame{static_cast<std::uint8_t>(maxUsers), filter});
  return parseJoined(expect(ServerOp::JOINED));
}

// Only waits for the answer; the caller sends the request first.
rooms::ErrorCode RoomTestClient::expectError(ClientOp request) {
  const auto error = expect(ServerOp::ERROR).as<ErrorFrame>();
  EXPECT_EQ(error.requestOpcode, static_cast<std::uint8_t>(request)) << "ERROR names another request";
  EXPECT_FALSE(error.message.empty()) << "ERROR without a message";
  return static_cast<rooms::ErrorCode>(error.code);
}

void RoomTestClient::rpc(std::uint8_t target, const std::string& name, const std::string& args) {
  send(RpcFrame{target, name, std::vector<std::uint8_t>(args.begin(), args.end())});
}

RpcEvent RoomTestClient::expectRpc() {
  const auto event = expect(ServerOp::RPC_EVENT).as<RpcEventFrame>();
  return {event.sender, event.target, event.name,
          std::string(event.arguments.begin(), event.arguments.end())};
}

void RoomTestClient::setProperty(const std::string& key, const std::string& value) {
  send(SetUserPropsFrame{{{key, value}}});
}

void RoomTestClient::abortAfter(const std::string& rawBytes) {
  boost::asio::write(beast::get_lowest_layer(mConnection->socket), boost::asio::buffer(rawBytes));
  boost::system::error_code ignored;
  beast::get_lowest_layer(mConnection->socket).shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(mConnection->socket).close(ignored);
  // The context does not run here, so the read handler has not yet noticed the drop.
  mOpen = false;
}

void RoomTestClient::close() {
  if (!mOpen) return;
  bool done = false;
  mConnection->socket.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
  // Waits for the pending read to end as well as the close, since its handler is what records the
  // close code.
  runUntil([&] { return done && !mOpen; }, WAIT);
  mOpen = false;
}

}  // namespace rummy::test
