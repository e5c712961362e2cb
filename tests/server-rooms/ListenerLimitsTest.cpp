// The listener's bounds on the real binary: HTTP connections per address and in total, the header
// time-out, the raised descriptor limit, and the Origin check on room upgrades.

#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform-services/TempFolder.h"

namespace rummy::test {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using rummy::testing::ServerProcess;
using Clock = std::chrono::steady_clock;

// A blocking connection from one loopback address (all of 127.0.0.0/8 reaches the server), every read
// bounded by a socket time-out.
class Connection {
 public:
  Connection(const std::string& source, unsigned short port) : mSocket(mIo) {
    mSocket.open(tcp::v4());
    // Binding before connecting fixes the source address the server sees and counts; port 0 lets
    // the system pick a free one.
    mSocket.bind({asio::ip::make_address(source), 0});
    mSocket.connect({asio::ip::make_address("127.0.0.1"), port});
    timeval limit{5, 0};
    ::setsockopt(mSocket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  // Writes all the bytes before returning and throws if the connection fails.
  void send(const std::string& bytes) { asio::write(mSocket, asio::buffer(bytes)); }
  // What arrives until the server closes the connection, or until `until` has arrived; `closed` tells
  // whether the server closed it (rather than the read timing out).
  std::string read(bool* closed = nullptr, const std::string& until = {}) {
    std::string out;
    char chunk[4096];
    for (;;) {
      boost::system::error_code error;
      const auto n = mSocket.read_some(asio::buffer(chunk), error);
      out.append(chunk, n);
      // Searches all the text so far, so a marker split over two reads is still found. Leaving
      // here does not touch `closed`, which keeps the caller's value.
      if (!until.empty() && out.find(until) != std::string::npos) break;
      if (error) {
        // A reset counts as a close as well, since TCP can report one instead of an orderly end
        // when the peer closes with bytes still unread.
        if (closed) *closed = error == asio::error::eof || error == asio::error::connection_reset;
        break;
      }
    }
    return out;
  }

 private:
  // Declared before the socket, which is built on it and has to be destroyed first.
  asio::io_context mIo;
  tcp::socket mSocket;
};

std::string get(const std::string& source, unsigned short port, const std::string& path) {
  Connection connection(source, port);
  // read() is called without a marker and so runs until the connection ends; "Connection: close"
  // asks the server to end it after the answer. The result is the raw response, status line first,
  // which callers test by its prefix.
  connection.send("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  return connection.read();
}

// The value of a metrics line, -1 when it is missing.
long metric(const std::string& source, unsigned short port, const std::string& name) {
  const std::string text = get(source, port, "/metrics");
  // The newline and the space pin the name to a whole word at the start of a line, so a longer
  // name with the same beginning does not match. The value begins after both: for
  // "rummy_http_connections", 22 characters, at `at` + 24.
  const auto at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stol(text.substr(at + name.size() + 2));
}

// Polls until the server holds `count` HTTP connections besides the one asking.
bool waitForConnections(const std::string& source, unsigned short port, long count) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    // The connection that fetches the metrics is counted too, so waiting for 150 means reading
    // 151. A missing metric gives -1, which matches no count from 0 up and just leads to another
    // try.
    if (metric(source, port, "rummy_http_connections") == count + 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The blank line that ends the headers is left out on purpose: the server keeps waiting for the
// rest, and the connection keeps its slot.
const std::string HALF_OPEN_UPGRADE = "GET /rooms HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n";

class ListenerLimitsTest : public ::testing::Test {
 protected:
  // Takes the arguments by value to append the common ones. Servers started in one test share a
  // data folder but log to files numbered by mStarts. A failed start is recorded with EXPECT, as
  // ASSERT cannot be used in a function that returns a value, so callers check running()
  // themselves.
  std::unique_ptr<ServerProcess> start(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--data", (mFolder.path() / "data").string(), "--threads", "2"});
    auto server = std::make_unique<ServerProcess>(
        RUMMY_SERVER_PATH, arguments, mFolder.path() / ("server" + std::to_string(++mStarts) + ".log"));
    EXPECT_TRUE(server->error().empty()) << server->error();
    return server;
  }
  platform::testing::TempFolder mFolder;
  int mStarts = 0;
};

TEST_F(ListenerLimitsTest, HalfOpenRequestsAreCappedPerAddressAndInTotal) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::vector<std::string> holders;  // source of each half-open request the server keeps
    std::string refusedSource, reason, otherSource;
    // With only the address at its limit another address is still served; with the total reached
    // nobody is.
    bool otherServed;
  };
  const std::vector<std::string> eightFromOne(8, "127.0.0.1");
  // Both cases fill exactly eight slots. In the second they are spread 5 + 2 + 1 over three
  // addresses, and the limit per address is set to 100 so that only the total can refuse.
  for (const auto& c : {Case{"per address",
                             {"--max-http-connections-per-address", "8"},
                             eightFromOne,
                             "127.0.0.1",
                             "too many connections",
                             "127.0.0.2",
                             true},
                        Case{"in total",
                             {"--max-http-connections", "8", "--max-http-connections-per-address", "100"},
                             {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.3",
                              "127.0.0.3", "127.0.0.4"},
                             "127.0.0.5",
                             "server busy",
                             "127.0.0.6",
                             false}}) {
    auto server = start(c.flags);
    ASSERT_TRUE(server->running()) << c.what;
    // The server accepts in connection order, so these take their slots before the next connection comes.
    std::vector<std::unique_ptr<Connection>> held;
    for (const auto& source : c.holders) {
      held.push_back(std::make_unique<Connection>(source, server->port()));
      held.back()->send(HALF_OPEN_UPGRADE);
    }
    // Sends no request at all, so the 503 has to come for the connection itself.
    Connection refused(c.refusedSource, server->port());
    const std::string answer = refused.read();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << c.what << ": " << answer;
    EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
    EXPECT_NE(answer.find("Retry-After"), std::string::npos) << answer;
    const std::string health = get(c.otherSource, server->port(), "/healthz");
    EXPECT_EQ(health.starts_with("HTTP/1.1 200"), c.otherServed) << c.what << ": " << health;
    held.clear();
    // Slots come back as the connections go.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string again;
    // The server notices the closed sockets in its own time, so the address refused before asks
    // again until it is served.
    while (Clock::now() < deadline && !again.starts_with("HTTP/1.1 200")) {
      again = get(c.refusedSource, server->port(), "/healthz");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(again.starts_with("HTTP/1.1 200")) << c.what << ": " << again;
  }
}

TEST_F(ListenerLimitsTest, HeadersThatDoNotArriveInTimeEndTheConnection) {
  // With a single slot for the address, the request at the end can succeed only once the slow
  // connection has given its slot back.
  auto server = start({"--header-timeout", "1", "--max-http-connections-per-address", "1"});
  ASSERT_TRUE(server->running());
  Connection slow("127.0.0.1", server->port());
  // Stops in the middle of a header name, so the headers never become complete.
  slow.send("GET /healthz HTTP/1.1\r\nHo");
  bool closed = false;
  slow.read(&closed);
  EXPECT_TRUE(closed) << "still open after the socket's 5 s read time-out";
  // The slot is given back as the server's session ends, a moment after the close reaches the client.
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    served = get("127.0.0.1", server->port(), "/healthz").starts_with("HTTP/1.1 200");
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served) << "the slot of the address was given back";
}

// Started with a soft limit of 64 descriptors (as a service manager might), the server raises it to the
// hard limit and holds far more connections.
TEST_F(ListenerLimitsTest, TheDescriptorLimitIsRaisedAtStart) {
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  if (original.rlim_max < 1024) GTEST_SKIP() << "hard descriptor limit below 1024";
  rlimit low = original;
  // Only the soft limit is lowered. The hard limit stays, because a process without privileges can
  // raise its soft limit no further than that.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  auto server = start({"--max-http-connections-per-address", "1000"});
  // The server inherits the low limit when it is started; this process needs its own back to open
  // the 150 sockets below. Restoring comes before the check on the server, so a failed start does
  // not leave the limit low for later tests.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
  ASSERT_TRUE(server->running());
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < 150; ++i) {
    held.push_back(std::make_unique<Connection>("127.0.0.1", server->port()));
    held.back()->send(HALF_OPEN_UPGRADE);
  }
  // 150 connections could not be open at once under 64 descriptors, so reaching this count shows
  // that the limit was raised.
  EXPECT_TRUE(waitForConnections("127.0.0.2", server->port(), 150));
  EXPECT_TRUE(get("127.0.0.2", server->port(), "/healthz").starts_with("HTTP/1.1 200"));
}

TEST_F(ListenerLimitsTest, RoomUpgradesFromForeignPagesAreRefused) {
  auto server = start({"--allowed-origins", "https://game.example,http://10.1.2.3:9000", "--public-url",
                       "https://rummy.example.com/base/"});
  ASSERT_TRUE(server->running());
  const std::string port = std::to_string(server->port());
  // Opens a new connection for each case and returns only the status line. `originLine` is either
  // empty or a complete header line with its line end, as the blank line that closes the headers
  // follows directly.
  auto upgrade = [&](const std::string& originLine) {
    Connection connection("127.0.0.1", server->port());
    connection.send(
        "GET /rooms HTTP/1.1\r\nHost: 127.0.0.1:" + port +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="
        "\r\nSec-WebSocket-Version: 13\r\n" +
        originLine + "\r\n");
    // An accepted upgrade leaves the connection open, so reading has to stop at the first line end
    // instead of waiting for a close.
    const std::string answer = connection.read(nullptr, "\r\n");
    return answer.substr(0, answer.find("\r\n"));
  };
  struct Case {
    std::string originLine, status;
  };
  const std::string upgraded = "HTTP/1.1 101 Switching Protocols";
  const std::string forbidden = "HTTP/1.1 403 Forbidden";
  for (const auto& c : {Case{"", upgraded},  // not a browser
                        Case{"Origin: http://127.0.0.1:" + port + "\r\n", upgraded},
                        Case{"Origin: http://localhost:" + port + "\r\n", upgraded},
                        Case{"Origin: https://rummy.example.com\r\n", upgraded},
                        Case{"Origin: https://game.example\r\n", upgraded},
                        Case{"Origin: HTTPS://Game.Example:443\r\n", upgraded},
                        Case{"Origin: http://10.1.2.3:9000\r\n", upgraded},
                        Case{"Origin: https://evil.example\r\n", forbidden},
                        Case{"Origin: http://10.1.2.3\r\n", forbidden}, Case{"Origin: null\r\n", forbidden},
                        Case{"Origin: http://127.0.0.1:" + port + ".evil.example\r\n", forbidden},
                        Case{"Origin: http://localhost:1\r\n", forbidden}})
    EXPECT_EQ(upgrade(c.originLine), c.status) << c.originLine;

  // An origin with an ftp scheme has to stop the server at start, with a log that names the
  // option.
  auto [code, log] = ServerProcess::runToExit(RUMMY_SERVER_PATH, {"--allowed-origins", "ftp://files.example"},
                                              mFolder.path() / "refused.log");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(log.find("--allowed-origins"), std::string::npos) << log;
}

}  // namespace
}  // namespace rummy::test
