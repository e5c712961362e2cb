/*
 * Pins down how addresses are parsed, how redirect locations are resolved against a base address,
 * and how text is percent-encoded for queries and forms. The parsing and encoding tests compare
 * against tables or literal results; the redirect test feeds a parsed Url into resolveLocation and
 * compares its text() form.
 */
#include "platform/net/Url.h"

#include <gtest/gtest.h>

#include "platform/net/UrlEncoding.h"

namespace rummy::platform {
namespace {

TEST(Url, ParsesHttpAndHttpsAddresses) {
  struct Case {
    const char* text;
    bool secure;
    const char* host;
    std::uint16_t port;
    const char* target;
    const char* hostHeader;
  };
  // The rows cover normalising: scheme and host become lower case, "#top" is dropped, and "?x=1"
  // without a path becomes "/?x=1". A missing port becomes 80 or 443, and the host header names
  // the port only if it differs from that default. IPv6 brackets are stripped from host but kept
  // in the header.
  const Case cases[] = {
      {"http://example.com", false, "example.com", 80, "/", "example.com"},
      {"HTTPS://Example.COM/api/rummy_server.php?command=getPlayer&id=7#top", true, "example.com", 443,
       "/api/rummy_server.php?command=getPlayer&id=7", "example.com"},
      {"http://127.0.0.1:8080?x=1", false, "127.0.0.1", 8080, "/?x=1", "127.0.0.1:8080"},
      {"https://[::1]:8443/p", true, "::1", 8443, "/p", "[::1]:8443"},
      {"https://host:443/", true, "host", 443, "/", "host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseUrl(c.text);
    // Stops here on failure, since the checks below dereference the optional.
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
    EXPECT_EQ(url->hostHeader(), c.hostHeader);
  }
}

TEST(Url, RefusesWhatItCannotSendSafely) {
  // Port 0 and 65536 sit just outside the accepted range; the line break in a path would otherwise
  // end the request line and start a header.
  for (const char* text :
       {"", "example.com/x", "ftp://example.com/", "http://", "http://:80/", "http://host:0/",
        "http://host:65536/", "http://host:/", "http://host:8a/", "http://user:pw@host/", "http://[::1/",
        "http://host/a b", "http://host/a\r\nX: y", "http://ho\x7fst/", "https://[[]/0]/x", "http://a]b/",
        "http://[zz::1]/", "http://[1.2.3.4]/"}) {
    EXPECT_FALSE(parseUrl(text).has_value()) << text;
  }
}

TEST(Url, ResolvesRedirectLocations) {
  const Url base = *parseUrl("https://example.com:8443/api/rummy_server.php?command=getPlayer");
  // "//cdn.example" takes just the scheme from the base. "v2.php" replaces what follows the last
  // slash of the path, giving /api/v2.php, and "?command=other" replaces the query alone.
  const std::pair<const char*, const char*> cases[] = {
      {"http://other.org/x", "http://other.org/x"},
      {"//cdn.example/pic.png", "https://cdn.example/pic.png"},
      {"/moved?id=1", "https://example.com:8443/moved?id=1"},
      {"v2.php", "https://example.com:8443/api/v2.php"},
      {"?command=other", "https://example.com:8443/api/rummy_server.php?command=other"},
  };
  for (const auto& [location, expected] : cases) {
    auto next = resolveLocation(base, location);
    ASSERT_TRUE(next.has_value()) << location;
    EXPECT_EQ(next->text(), expected) << location;
  }
  EXPECT_FALSE(resolveLocation(base, "javascript://alert(1)").has_value());
  EXPECT_FALSE(resolveLocation(base, "/a\r\nSet-Cookie: x").has_value());
}

TEST(UrlEncoding, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
  // A space becomes %20, not the "+" of HTML forms.
  EXPECT_EQ(urlEncode(" &=+?/#%"), "%20%26%3D%2B%3F%2F%23%25");
  EXPECT_EQ(urlEncode("\xC3\xA9\x01"), "%C3%A9%01");
  // The explicit length 3 keeps the NUL inside the string.
  EXPECT_EQ(urlEncode(std::string("a\0b", 3)), "a%00b");
  EXPECT_EQ(encodeForm({{"a b", "1&2"}, {"empty", ""}}), "a%20b=1%262&empty=");
  EXPECT_EQ(encodeForm({}), "");
}

}  // namespace
}  // namespace rummy::platform
