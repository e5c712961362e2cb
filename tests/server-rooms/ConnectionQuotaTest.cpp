/*
 * Checks that connections are counted per subscriber rather than per literal address:
 * perAddressKey gives addresses that count together one key, and ConnectionQuota hands out and
 * takes back places by address. The first test compares keys in pairs; the second runs take and
 * release in order, each outcome depending on the calls before it.
 */
#include "ConnectionQuota.h"

#include <gtest/gtest.h>

#include <string>

namespace rummy::server {
namespace {

TEST(PerAddressKey, AnIpv6SubscriberCountsByItsSlash64AndIpv4ByItsAddress) {
  struct Case {
    const char* first;
    const char* second;
    bool sameKey;
  };
  const Case cases[] = {
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
      {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
      {"fe80::1%1", "fe80::2%1", true},
      {"192.0.2.1", "192.0.2.2", false},
      {"::ffff:192.0.2.1", "192.0.2.1", true},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.2", false},
      {"not an address", "not an address", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(perAddressKey(c.first) == perAddressKey(c.second), c.sameKey) << c.first << " vs " << c.second;
  }
}

TEST(ConnectionQuota, AddressesOfOneIpv6Slash64ShareOneAddressCap) {
  ConnectionQuota quota;
  quota.setLimits(10, 2);
  EXPECT_EQ(quota.take("2001:db8:0:7::1"), ConnectionQuota::Outcome::Taken);
  EXPECT_EQ(quota.take("2001:db8:0:7::2"), ConnectionQuota::Outcome::Taken);
  EXPECT_EQ(quota.take("2001:db8:0:7:abcd::3"), ConnectionQuota::Outcome::AddressFull);
  EXPECT_EQ(quota.take("2001:db8:0:8::1"), ConnectionQuota::Outcome::Taken);
  // Giving up ::1 frees a place for its whole /64, so the new ::9 fits. Four takes succeeded and
  // one was released, which leaves 3.
  quota.release("2001:db8:0:7::1");
  EXPECT_EQ(quota.take("2001:db8:0:7::9"), ConnectionQuota::Outcome::Taken);
  EXPECT_EQ(quota.inUse(), 3u);
  EXPECT_EQ(quota.refusedAddressFull(), 1u);
}

}  // namespace
}  // namespace rummy::server
