/*
 * Checks how reachability is judged from the two route tables Linux publishes, one for IPv4 and
 * one for IPv6, using hand-written copies in a temp folder. Each case writes the tables it has,
 * builds the object on those paths and compares its answer, once with the offline switch clear and
 * once with it set.
 */
#include "platform/system/NetworkReachability.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

namespace rummy::platform {
namespace {

const std::string IPV4_HEADER =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route has an all-zero destination and mask. Flags 0003 combine 1, the route is up,
// with 2, it goes through a gateway.
const std::string IPV4_DEFAULT = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
// Flags 0002 lack the up bit, so this route must not count although its destination is the default
// one.
const std::string IPV4_DEFAULT_DOWN = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
const std::string IPV4_LAN = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string IPV6_DEFAULT =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 "
    "00000400 00000002 00000000 00000003     eth0\n";
// Looks like a default route by its zero destination and prefix length 00, but it sits on lo and
// its flags lack the up bit.
const std::string IPV6_UNREACHABLE =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 "
    "ffffffff 00000001 00000000 00200200       lo\n";
// Prefix length 40 is hexadecimal, 64 bits, so this covers the local link only.
const std::string IPV6_LINK_LOCAL =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 "
    "00000100 00000002 00000000 00000001     eth0\n";

TEST(NetworkReachability, ReachableOnlyWithADefaultRouteOut) {
  struct Case {
    const char* name;
    std::optional<std::string> ipv4;  // nothing: the table cannot be read
    std::optional<std::string> ipv6;
    bool reachable;
  };
  // With neither table readable the answer is true: lack of evidence does not count as being
  // offline. One readable table without a usable route is enough for false.
  const std::vector<Case> cases = {
      {"ipv4 default route", IPV4_HEADER + IPV4_LAN + IPV4_DEFAULT, IPV6_LINK_LOCAL, true},
      {"ipv6 default route only", IPV4_HEADER + IPV4_LAN, IPV6_LINK_LOCAL + IPV6_DEFAULT, true},
      {"local routes only", IPV4_HEADER + IPV4_LAN, IPV6_LINK_LOCAL + IPV6_UNREACHABLE, false},
      {"default route down", IPV4_HEADER + IPV4_DEFAULT_DOWN, std::nullopt, false},
      {"no interfaces", IPV4_HEADER, "", false},
      {"loopback default", IPV4_HEADER + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
       std::nullopt, false},
      {"garbage lines skipped", IPV4_HEADER + "eth0 zz\n" + IPV4_DEFAULT, std::nullopt, true},
      {"tables unreadable", std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    RouteTables tables{folder.path() / "route", folder.path() / "ipv6_route"};
    // A case without a table writes no file, leaving the path missing. The temporary stream closes
    // at the end of the statement, so the text is on disk before it is read.
    if (c.ipv4) std::ofstream(tables.ipv4) << *c.ipv4;
    if (c.ipv6) std::ofstream(tables.ipv6) << *c.ipv6;
    EXPECT_EQ(NetworkReachability(false, tables).isReachable(), c.reachable);
    EXPECT_FALSE(NetworkReachability(true, tables).isReachable());  // --offline always wins
  }
}

TEST(NetworkReachability, OfflineSwitchCanBeFlipped) {
  testing::TempFolder folder;
  RouteTables tables{folder.path() / "route", folder.path() / "missing"};
  std::ofstream(tables.ipv4) << IPV4_HEADER + IPV4_DEFAULT;
  NetworkReachability reachability(false, tables);
  EXPECT_TRUE(reachability.isReachable());
  reachability.setOffline(true);
  EXPECT_FALSE(reachability.isReachable());
}

}  // namespace
}  // namespace rummy::platform
