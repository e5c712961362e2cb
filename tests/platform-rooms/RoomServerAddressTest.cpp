/*
 * Checks how a room server URL is split into its parts, which defaults fill the gaps, and that an
 * address written out again keeps its meaning. One table holds accepted URLs with their expected
 * parts, and a second list holds text that must be refused.
 */
#include "platform/rooms/RoomServerAddress.h"

#include <gtest/gtest.h>

namespace rummy::platform {
namespace {

TEST(RoomServerAddress, ParsesTheServiceAddresses) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    const char* port;
    const char* path;
    const char* hostHeader;
  };
  // A missing port becomes 80 for ws and 443 for wss, and a missing or bare "/" path becomes
  // "/rooms". The host header leaves out a default port, and an IPv6 host loses its brackets in
  // `host` but keeps them in the header.
  const Case cases[] = {
      {"ws://127.0.0.1:8080/rooms", false, "127.0.0.1", "8080", "/rooms", "127.0.0.1:8080"},
      {"ws://example.org", false, "example.org", "80", "/rooms", "example.org"},
      {"wss://rooms.example.org/", true, "rooms.example.org", "443", "/rooms", "rooms.example.org"},
      {"wss://h:8443/x/rooms?v=1", true, "h", "8443", "/x/rooms?v=1", "h:8443"},
      {"ws://[::1]:9000/rooms", false, "::1", "9000", "/rooms", "[::1]:9000"},
  };
  for (const auto& c : cases) {
    auto address = RoomServerAddress::parse(c.url);
    ASSERT_TRUE(address) << c.url;
    EXPECT_EQ(address->secure, c.secure) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->path, c.path) << c.url;
    EXPECT_EQ(address->hostHeader(), c.hostHeader) << c.url;
    auto again = RoomServerAddress::parse(address->url());
    ASSERT_TRUE(again) << address->url();
    EXPECT_EQ(again->url(), address->url()) << "written out, it reads back the same";
    EXPECT_EQ(again->hostHeader(), c.hostHeader) << address->url();
    EXPECT_EQ(again->path, c.path) << address->url();
  }
  // Refused are a foreign or missing scheme, an empty host, an empty, non-numeric or too large
  // port, an unclosed bracket and a user name.
  for (const char* bad : {"http://h/rooms", "ws://", "ws://:80", "ws://h:", "ws://h:99999", "ws://h:8x",
                          "ws://[::1/rooms", "ws://user@h/rooms", "h:80"}) {
    EXPECT_FALSE(RoomServerAddress::parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace rummy::platform
