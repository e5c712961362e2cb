#include "support/HeldRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rummy::testing {
namespace {

sockaddr_in loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Writes all of `size` bytes; false when the other end is gone.
bool sendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// One relayed connection: the program's end and the target's, each direction open until its sender ends.
struct Link {
  int ends[2];
  bool reading[2] = {true, true};
};

}  // namespace

HeldRelay::HeldRelay(unsigned short target) : mTarget(target) {
  mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  // Connections wait in the listen queue, accepted only once the relay is open.
  if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(mListener, 64) != 0 ||
      ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(mWake, O_CLOEXEC) != 0) {
    mError = std::string("relay: ") + std::strerror(errno);
    return;
  }
  mPort = ntohs(address.sin_port);
  mThread = std::thread([this] { run(); });
}

HeldRelay::~HeldRelay() {
  mStopping = true;
  wake();
  if (mThread.joinable()) mThread.join();
  for (int fd : {mListener, mWake[0], mWake[1]})
    if (fd >= 0) ::close(fd);
}

bool HeldRelay::holding() const {
  pollfd waiting{mListener, POLLIN, 0};
  return !mOpen && mListener >= 0 && ::poll(&waiting, 1, 0) == 1;
}

void HeldRelay::open() {
  mOpen = true;
  wake();
}

void HeldRelay::wake() {
  if (mWake[1] < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(mWake[1], &byte, 1);
}

void HeldRelay::run() {
  std::vector<Link> links;
  std::vector<pollfd> polled;
  std::vector<std::pair<std::size_t, int>> owners;  // which link and end each polled descriptor is
  while (!mStopping) {
    polled.assign(1, pollfd{mWake[0], POLLIN, 0});
    owners.assign(1, {0, -1});
    if (mOpen) {
      polled.push_back({mListener, POLLIN, 0});
      owners.push_back({0, -1});
    }
    for (std::size_t k = 0; k < links.size(); ++k)
      for (int end = 0; end < 2; ++end)
        if (links[k].reading[end]) {
          polled.push_back({links[k].ends[end], POLLIN, 0});
          owners.push_back({k, end});
        }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polled[0].revents != 0) {
      char drained[64];
      [[maybe_unused]] const ssize_t ignored = ::read(mWake[0], drained, sizeof drained);
    }
    for (std::size_t p = 1; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      if (polled[p].fd == mListener) {
        const int program = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (program < 0) continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(mTarget);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
          ::close(program);
          if (server >= 0) ::close(server);
          continue;
        }
        // Small frames go at once, as between the program and the server themselves.
        const int noDelay = 1;
        for (int fd : {program, server}) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        links.push_back(Link{{program, server}});
        continue;
      }
      auto& [k, end] = owners[p];
      Link& link = links[k];
      char bytes[16384];
      const ssize_t got = ::recv(link.ends[end], bytes, sizeof bytes, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0 && sendAll(link.ends[1 - end], bytes, static_cast<std::size_t>(got))) continue;
      // This sender has ended (or the other end is gone): the other end hears the same.
      link.reading[end] = false;
      ::shutdown(link.ends[1 - end], SHUT_WR);
      if (got != 0) link.reading[1 - end] = false;
    }
    // A link whose two directions have ended is closed.
    for (auto it = links.begin(); it != links.end();) {
      if (it->reading[0] || it->reading[1]) {
        ++it;
        continue;
      }
      ::close(it->ends[0]);
      ::close(it->ends[1]);
      it = links.erase(it);
    }
  }
  for (const Link& link : links) {
    ::close(link.ends[0]);
    ::close(link.ends[1]);
  }
}

}  // namespace rummy::testing
