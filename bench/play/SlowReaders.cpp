// Starts rummy-server on a web root holding a data file of the page's size, opens N connections from 16
// loopback addresses that each ask for the file and read nothing, and prints the server's resident memory
// before, while they wait and after they are dropped.
//
//   play_slow_readers [--server PATH] [--readers 2000] [--file-mib 1.4]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform-services/TempFolder.h"
#include "support/ServerProcess.h"

namespace {

constexpr int ADDRESSES = 16;

long residentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A connection from 127.0.0.<1 + n % 16> that sends the request and never reads; its receive buffer is
// kept small so the answer waits in the server.
int slowReader(unsigned short port, int n) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000001 + static_cast<unsigned>(n % ADDRESSES));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(0x7F000001);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string request = "GET /play/rummy.data HTTP/1.1\r\nHost: x\r\n\r\n";
  if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Resident memory of rummy-server with slow readers of /play/"};
  std::string server = RUMMY_SERVER_BINARY;
  int readers = 2000;
  double fileMib = 1.4;
  app.add_option("--server", server, "The rummy-server binary to measure");
  app.add_option("--readers", readers, "Connections that read nothing");
  app.add_option("--file-mib", fileMib, "Size of the data file");
  CLI11_PARSE(app, argc, argv);

  rummy::platform::testing::TempFolder folder;
  const auto root = folder.path() / "play";
  std::filesystem::create_directories(root);
  std::ofstream(root / "index.html") << "<!doctype html>";
  std::ofstream(root / "rummy.data", std::ios::binary)
      << std::string(static_cast<std::size_t>(fileMib * 1024 * 1024), 'd');

  rummy::testing::ServerProcess process(server,
                                        {"--data", (folder.path() / "data").string(), "--web-root",
                                         root.string(), "--threads", "2", "--request-timeout", "120"},
                                        folder.path() / "server.log");
  if (!process.error().empty()) {
    std::fprintf(stderr, "server did not start: %s\n", process.error().c_str());
    return 1;
  }
  const long idle = residentKib(process.pid());
  std::vector<int> sockets;
  for (int n = 0; n < readers; ++n)
    if (int fd = slowReader(process.port(), n); fd >= 0) sockets.push_back(fd);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long waiting = residentKib(process.pid());
  for (int fd : sockets) ::close(fd);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long dropped = residentKib(process.pid());
  std::printf("readers %zu of %d, file %.1f MiB\n", sockets.size(), readers, fileMib);
  std::printf("resident MiB: idle %.0f, with slow readers %.0f (+%.0f), after they were dropped %.0f\n",
              idle / 1024.0, waiting / 1024.0, (waiting - idle) / 1024.0, dropped / 1024.0);
  return 0;
}
