// What the client does when a server breaks the protocol, which rummy-server never does on purpose: a
// scripted WebSocket peer on the client's own io_context greets (or not) and then sends bad frames. The
// client must end the session with a clear notice, close with 4000 and never crash.

#include "RoomEventRecorder.h"

#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomTransport.h"
#include "room-protocol/RoomFrameCodec.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace rummy::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using namespace roomprotocol;

// One message the peer sends exactly as given, with no encoder or check in between, so the bytes
// may be malformed. It goes out as a binary message unless `text` is set, which lets a case such
// as `{{0x42, 0}}` leave the flag out.
struct ScriptedMessage {
  std::vector<std::uint8_t> bytes;
  bool text = false;
};

// What the peer saw of the client. serveOnce writes it through a reference while the io_context
// runs, so it must outlive the session; a close code of 0 means that no close code was received.
struct PeerRecord {
  std::optional<HelloFrame> hello;
  int closeCodeFromClient = 0;
  bool done = false;
};

// Takes one connection, reads the client's first message, sends the script and then reads until
// the connection ends. The script is taken by value because the coroutine outlives the call that
// spawns it, while the acceptor and the record stay with the caller and must live as long as the
// session.
asio::awaitable<void> serveOnce(tcp::acceptor& acceptor, std::vector<ScriptedMessage> script,
                                PeerRecord& record) {
  // Declared outside the try block so that the catch can still ask it for the close reason; it
  // stays empty if the accept itself fails.
  std::optional<websocket::stream<tcp::socket>> socket;
  try {
    socket.emplace(co_await acceptor.async_accept(asio::use_awaitable));
    auto& ws = *socket;
    co_await ws.async_accept(asio::use_awaitable);
    beast::flat_buffer buffer;
    co_await ws.async_read(buffer, asio::use_awaitable);
    std::string error;
    // A flat_buffer keeps the message in one contiguous block, so a single pointer and size cover
    // all of it.
    auto data = buffer.data();
    auto hello =
        decodeClientFrame(std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), error);
    // A first message that is no HELLO leaves the field empty and the script is sent all the same;
    // the test notices through `record.hello`.
    if (hello && std::holds_alternative<HelloFrame>(*hello)) record.hello = std::get<HelloFrame>(*hello);
    for (const auto& message : script) {
      ws.text(message.text);
      co_await ws.async_write(asio::buffer(message.bytes), asio::use_awaitable);
    }
    // Reading on is what lets Beast take in the client's close frame. The loop has no normal exit:
    // the read throws once the connection is closed or broken, and the catch below picks up the
    // code.
    for (;;) {
      // Beast appends to the buffer, so without this the old messages would pile up in it.
      buffer.clear();
      co_await ws.async_read(buffer, asio::use_awaitable);
    }
  } catch (const boost::system::system_error&) {
    if (socket) record.closeCodeFromClient = socket->reason().code;
  }
  // Set last, after the close code is stored, so whoever sees `done` may read the rest of the
  // record.
  record.done = true;
}

// A well-formed greeting, which the tests send whole, cut short or twice. The encoder's result is
// dereferenced unchecked, so the values here must stay ones it accepts.
std::vector<std::uint8_t> welcome() {
  return *encodeFrame(ServerFrame(WelcomeFrame{1, 30, 60, 16384, 16}));
}

class MisbehavingServer : public ::testing::Test {
 protected:
  // Runs one session against the script; returns what the client's listener saw.
  std::vector<std::string> run(std::vector<ScriptedMessage> script, PeerRecord& record,
                               const std::function<void(RoomClient&)>& configure = {}) {
    // Port 0 lets the system pick a free port, read back below for the URL. The acceptor listens
    // from here on, so the client can connect even before the coroutine reaches its accept.
    tcp::acceptor acceptor(mIo, {asio::ip::make_address("127.0.0.1"), 0});
    asio::co_spawn(mIo, serveOnce(acceptor, std::move(script), record), asio::detached);
    // Declared before the client, so it is destroyed after it and the listener pointer never
    // outlives its target.
    RoomEventRecorder seen;
    RoomClient client(mIo);
    client.setListener(&seen);
    // Runs before connect, so the settings already hold when the session starts.
    if (configure) configure(client);
    const std::string url = "ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/rooms";
    EXPECT_TRUE(client.connect({url, "v4.0", "Tester", 3000ms}));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto ended = [&] {
      return std::any_of(seen.events.begin(), seen.events.end(),
                         [](const std::string& event) { return event.starts_with("disconnected:"); });
    };
    // Waits for both sides: the client's final notice may come before the peer has read the close
    // frame, and the tests check the close code right after this. The deadline turns a hang into a
    // failed expectation.
    while (!(ended() && record.done) && std::chrono::steady_clock::now() < deadline) {
      // An io_context that has run out of work stays stopped, and run_for would then return at
      // once without handling anything until it is restarted.
      if (mIo.stopped()) mIo.restart();
      mIo.run_for(2ms);
    }
    EXPECT_EQ(client.state(), RoomClientState::Disconnected);
    return seen.events;
  }

  // Client and peer share this context and are driven by the one test thread, so the record and
  // the recorder need no locks.
  asio::io_context mIo;
};

TEST_F(MisbehavingServer, ABrokenGreetingFailsTheConnect) {
  // The greeting loses its last byte, so its final field can't be read in full.
  auto truncated = welcome();
  truncated.pop_back();
  PeerRecord record;
  // The failure falls within the connect, so the notices are "connectFailed" and "disconnected",
  // with no "connected" or "lost" before them.
  EXPECT_EQ(run({{truncated}}, record),
            (std::vector<std::string>{"connectFailed:protocol error", "disconnected:connect failed"}));
  // The HELLO arrives although the greeting is broken, because the client sends it first and the
  // peer answers only after reading it.
  ASSERT_TRUE(record.hello);
  EXPECT_EQ(record.hello->appVersion, "v4.0");
  EXPECT_EQ(record.hello->nickname, "Tester");
  EXPECT_EQ(record.closeCodeFromClient, 4000);
}

TEST_F(MisbehavingServer, BadFramesAfterTheGreetingEndTheSessionWithAProtocolError) {
  struct Case {
    const char* what;
    ScriptedMessage message;
    int closeCode;
  };
  // This frame and the next are well formed; they are wrong only because of the state the client
  // is in when they arrive.
  auto left = *encodeFrame(ServerFrame(LeftFrame{}));
  auto joinedUnasked =
      *encodeFrame(ServerFrame(JoinedFrame{1, "r", 1, 1, 2, 3, {}, {}, {WireUser{1, "x", {}}}}));
  // Encoding lets the repeated key through, so it is the receiving side that has to refuse it.
  auto repeatedKey =
      *encodeFrame(ServerFrame(RoomListFrame{{WireRoomListing{"r", 1, 2, 3, {{"k", "a"}, {"k", "b"}}}}}));
  const std::vector<Case> cases = {
      {"a text message", {{'h', 'i'}, true}, 4000},
      {"an unknown opcode", {{0x42, 0}}, 4000},
      {"trailing bytes", {{0x82, 1, 0, 0, 0, 9}}, 4000},
      {"LEFT while in the lobby", {left}, 4000},
      {"JOINED that nobody asked for", {joinedUnasked}, 4000},
      {"a second WELCOME", {welcome()}, 4000},
      {"a property list holding a key twice", {repeatedKey}, 4000},
      // WebSocket's own code for a message too big to take.
      {"a message over the size limit",
       {std::vector<std::uint8_t>(RoomTransport::MAX_INBOUND_MESSAGE_BYTES + 1, 0x82)},
       1009},
  };
  // Each case gets its own record, and run builds a new client and acceptor, so one broken session
  // can't colour the next.
  for (const auto& c : cases) {
    PeerRecord record;
    // "connected" and "lobby" show that the greeting was accepted, so the error belongs to the
    // second message. An established session reports "lost" before "disconnected".
    EXPECT_EQ(run({{welcome()}, c.message}, record),
              (std::vector<std::string>{"connected", "lobby", "lost:protocol error",
                                        "disconnected:protocol error"}))
        << c.what;
    EXPECT_EQ(record.closeCodeFromClient, c.closeCode) << c.what;
  }
}

TEST_F(MisbehavingServer, AServerThatFallsSilentCountsAsLostAfterTheUnansweredPings) {
  // The peer greets and then reads without ever answering: the client pings every third of a second.
  PeerRecord record;
  // Three unanswered pings a third of a second apart take about one second, well within the five
  // seconds that run allows.
  auto events = run({{welcome()}}, record, [](RoomClient& client) {
    client.setKeepAliveSeconds(1);
    client.setMaxUnansweredPings(3);
  });
  EXPECT_EQ(events, (std::vector<std::string>{"connected", "lobby", "lost:server silent",
                                              "disconnected:server silent"}));
}

TEST_F(MisbehavingServer, AnUpgradeAnsweredWithAHugeBodyFailsTheConnect) {
  // Not a WebSocket server (a portal, a proxy): its answer declares a body far beyond any memory, with
  // the first bytes of it in the same packet as the headers.
  tcp::acceptor acceptor(mIo, {asio::ip::make_address("127.0.0.1"), 0});
  // Shows that the whole answer was written, so the failure expected below isn't one from before
  // the peer replied.
  bool answered = false;
  // The lambda itself is handed over, not the result of calling it, so co_spawn keeps the closure
  // and its captured references alive while the coroutine is suspended.
  asio::co_spawn(
      mIo,
      [&]() -> asio::awaitable<void> {
        auto socket = co_await acceptor.async_accept(asio::use_awaitable);
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        co_await beast::http::async_read(socket, buffer, request, asio::use_awaitable);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000000\r\n\r\nxyz";
        co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
        answered = true;
        beast::error_code ignored;
        // Holds the connection open until the client drops it; otherwise the end of the stream
        // could cause the failure instead of the answer. The redirected error keeps that drop from
        // throwing.
        co_await socket.async_read_some(asio::buffer(buffer.prepare(16)),
                                        asio::redirect_error(asio::use_awaitable, ignored));
      },
      asio::detached);
  RoomEventRecorder seen;
  RoomClient client(mIo);
  client.setListener(&seen);
  const std::string url = "ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/rooms";
  ASSERT_TRUE(client.connect({url, "v4.0", "Tester", 3000ms}));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (client.state() != RoomClientState::Disconnected && std::chrono::steady_clock::now() < deadline) {
    if (mIo.stopped()) mIo.restart();
    mIo.run_for(2ms);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(client.state(), RoomClientState::Disconnected);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"connectFailed:WebSocket upgrade failed",
                                                   "disconnected:connect failed"}));
}

}  // namespace
}  // namespace rummy::platform
