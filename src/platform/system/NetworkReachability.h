#pragma once
// Whether the internet may be reachable: true unless the `--offline` switch says otherwise or the system has
// no route out (no IPv4 or IPv6 default route on an interface other than loopback). Where the routing tables
// cannot be read (no /proc), the answer is true: only a certain "no" blocks online play. In the browser
// (platform/web) the browser's online flag stands for the routing tables.

#include <filesystem>

namespace rummy::platform {

// Where the kernel shows its routing tables; tests point these at files of their own.
struct RouteTables {
  std::filesystem::path ipv4 = "/proc/net/route";
  std::filesystem::path ipv6 = "/proc/net/ipv6_route";
};

class NetworkReachability {
 public:
  explicit NetworkReachability(bool offline = false, RouteTables tables = {})
      : mOffline(offline), mTables(std::move(tables)) {}

  void setOffline(bool offline) { mOffline = offline; }
  bool offline() const { return mOffline; }

  // Reads the routing tables on every call (a few microseconds), so a cable plugged in counts at once.
  bool isReachable() const;

 private:
  bool mOffline;
  RouteTables mTables;
};

}  // namespace rummy::platform
