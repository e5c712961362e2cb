#include "platform/system/NetworkReachability.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace rummy::platform {

namespace {

constexpr unsigned long ROUTE_UP = 0x0001;      // RTF_UP
constexpr unsigned long ROUTE_REJECT = 0x0200;  // RTF_REJECT: an "unreachable" route

bool usableRoute(const std::string& interface, const std::string& flagsHex) {
  if (interface == "lo") return false;
  unsigned long flags = 0;
  auto [end, error] = std::from_chars(flagsHex.data(), flagsHex.data() + flagsHex.size(), flags, 16);
  if (error != std::errc() || end != flagsHex.data() + flagsHex.size()) return false;
  return (flags & ROUTE_UP) != 0 && (flags & ROUTE_REJECT) == 0;
}

// Nothing when the table cannot be read; otherwise whether it holds a usable default route.
// /proc/net/route: a header line, then "Iface Destination Gateway Flags RefCnt Use Metric Mask ...".
std::optional<bool> ipv4DefaultRoute(const std::filesystem::path& table) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
      continue;
    if (destination == "00000000" && mask == "00000000" && usableRoute(interface, flags)) return true;
  }
  return false;
}

// /proc/net/ipv6_route: "dest prefix src srcprefix nexthop metric refcnt use flags iface", no header.
std::optional<bool> ipv6DefaultRoute(const std::filesystem::path& table) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, interface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >>
          flags >> interface)) {
      continue;
    }
    if (destination == std::string(32, '0') && prefix == "00" && usableRoute(interface, flags)) return true;
  }
  return false;
}

}  // namespace

bool NetworkReachability::isReachable() const {
  if (mOffline) return false;
  std::optional<bool> ipv4 = ipv4DefaultRoute(mTables.ipv4);
  std::optional<bool> ipv6 = ipv6DefaultRoute(mTables.ipv6);
  if (!ipv4 && !ipv6) return true;
  return ipv4.value_or(false) || ipv6.value_or(false);
}

}  // namespace rummy::platform
