// A whole rummy-server serving /play/ to a client that asks for a large file and then reads nothing.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform-services/TempFolder.h"
#include "support/ServerProcess.h"

namespace rummy::play {
namespace {

using platform::testing::TempFolder;
using rummy::testing::ServerProcess;

// Larger than the kernel's socket buffers on both sides, so most of it must wait in the server.
constexpr std::size_t FILE_BYTES = 32u * 1024u * 1024u;

TEST(SlowReader, ThatDoesNotTakeItsAnswerWithinTheRequestTimeIsCutOff) {
  TempFolder folder;
  const auto root = folder.path() / "play";
  std::filesystem::create_directories(root);
  std::ofstream(root / "rummy.data", std::ios::binary) << std::string(FILE_BYTES, 'd');
  ServerProcess server(RUMMY_SERVER_BINARY,
                       {"--data", (folder.path() / "data").string(), "--web-root", root.string(), "--threads",
                        "2", "--request-timeout", "1"},
                       folder.path() / "server.log");
  ASSERT_TRUE(server.error().empty()) << server.error();

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string request = "GET /play/rummy.data HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));

  // Past the request time without reading, then drain what the server let through.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::size_t received = 0;
  bool closed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[65536];
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      closed = true;
    } else {
      received += static_cast<std::size_t>(got);
    }
  }
  ::close(fd);
  EXPECT_TRUE(closed) << "the server kept the connection";
  EXPECT_LT(received, FILE_BYTES) << "the whole answer was sent after all";
  EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace rummy::play
