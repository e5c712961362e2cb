#include "api/ProfileFields.h"

#include <gtest/gtest.h>

#include "api/FormFields.h"

namespace rummy::api {
namespace {

TEST(ProfileFields, IdsAreBoundedLettersAndDigits) {
  EXPECT_EQ(ProfileFields::checkId("10215554443332221"), "");
  EXPECT_EQ(ProfileFields::checkId("u0a1b2c3"), "");
  EXPECT_EQ(ProfileFields::checkId(std::string(64, '7')), "");
  // The explicit length keeps the NUL byte in the last id; built from the literal alone it would
  // be plain "1". The 65 sevens are one past the longest accepted id.
  for (std::string bad : std::initializer_list<std::string>{"", "1 OR 1=1", "12'", "1;DROP", "../etc", "١٢٣",
                                                            std::string(65, '7'), std::string("1\0", 2)})
    EXPECT_NE(ProfileFields::checkId(bad), "") << bad;
}

TEST(ProfileFields, NamesAreShortPrintableUtf8) {
  EXPECT_EQ(ProfileFields::checkName("Zoë 🂡 O'Brien <b>"), "");
  EXPECT_EQ(ProfileFields::checkName(std::string(64, 'a')), "");
  std::string sixtyFourEmoji;
  for (int i = 0; i < 64; ++i) sixtyFourEmoji += "🂡";
  EXPECT_EQ(ProfileFields::checkName(sixtyFourEmoji), "") << "the limit counts characters, not bytes";
  EXPECT_EQ(ProfileFields::checkName("\U0001F468\u200D\U0001F469 family"), "")
      << "a joiner among visible ones";
  for (std::string bad :
       {std::string(65, 'a'), sixtyFourEmoji + "a", std::string("tab\there"), std::string("nl\n"),
        std::string("nul\0x", 5), std::string("del\x7f"), std::string("c1\xc2\x85"), std::string("\xff\xfe"),
        std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("cut\xe2\x82"), std::string(),
        std::string("  "), std::string("\u200b\u200d\ufeff"), std::string("\u202eAnn"),
        std::string("A\u2066nn"), std::string("\u00a0\u3000\u3164")})
    EXPECT_NE(ProfileFields::checkName(bad), "") << bad;
}

TEST(ProfileFields, AvatarAddressesAreHttpsOnPublicHostsOrTheServersOwn) {
  const std::string own = "http://127.0.0.1:8080";
  for (std::string good :
       {"", "https://graph.facebook.com/4/picture?width=400&height=400", "HTTPS://Example.com:8443/a.png",
        "https://8.8.8.8/a.png", "http://127.0.0.1:8080/avatars/F06.png",
        "HTTP://127.0.0.1:8080/avatars/F06.png?w=1"})
    EXPECT_EQ(ProfileFields::checkAvatarUrl(good, own + "/"), "") << good;
  for (std::string bad :
       {"http://example.com/a.png", "http://169.254.169.254/", "http://127.0.0.1:22/",
        "https://127.0.0.1:8080/a", "https://169.254.169.254/", "https://192.168.1.1/a",
        "https://172.16.0.1/a", "https://100.64.0.1/a", "https://0.0.0.0/a", "https://224.0.0.1/a",
        "https://2130706433/a", "https://0x7f.1/a", "https://127.1/a", "https://[::1]/a",
        "https://localhost/a", "https://printer.local/a", "https://user:pw@example.com/a",
        "https://example.com@127.0.0.1/a", "http://127.0.0.1:8080@evil.test/"})
    EXPECT_NE(ProfileFields::checkAvatarUrl(bad, own), "") << bad;
  EXPECT_NE(ProfileFields::checkAvatarUrl("http://127.0.0.1:8080/a.png"), "") << "no own origin given";
}

TEST(ProfileFields, AddressesAreHttpOnlyAndClean) {
  for (std::string good : {"", "https://graph.facebook.com/4/picture?width=400&height=400",
                           "HTTP://example.com/a.png", "http://127.0.0.1:8080/avatars/F06.png"})
    EXPECT_EQ(ProfileFields::checkAddress(good), "") << good;
  for (std::string bad : std::initializer_list<std::string>{
           "javascript:alert(1)", "file:///etc/passwd", "data:image/png;base64,AAAA", "//example.com/a",
           "https://", "http:///path", "http://a.com/x y", "http://a.com/\"><script>",
           "http://a.com/\r\nSet-Cookie:x", "https://a.com/" + std::string(500, 'p'),
           "http://a.com/\xc3\xa9"})
    EXPECT_NE(ProfileFields::checkAddress(bad), "") << bad;
}

TEST(ProfileFields, ScoresAreSaneWholeNumbers) {
  EXPECT_EQ(ProfileFields::parseScore("0"), 0);
  EXPECT_EQ(ProfileFields::parseScore("5000"), 5000);
  EXPECT_EQ(ProfileFields::parseScore("-80"), -80);
  EXPECT_EQ(ProfileFields::parseScore("1000000000000000"), ProfileFields::MAX_SCORE);
  // The last number is one more than a signed 64-bit integer holds, so overflow has to be refused,
  // not wrapped.
  for (std::string bad : {"", "+5", "5.0", "1e6", " 5", "5 ", "0x10", "1000000000000001", "-1000000000000001",
                          "9223372036854775808", "1;DROP TABLE profiles"})
    EXPECT_FALSE(ProfileFields::parseScore(bad)) << bad;
}

TEST(FormFields, DecodesAndRefusesMalformedForms) {
  std::string error;
  // The doubled & adds no field and the empty avatarUrl still counts as one, which gives four.
  auto fields = FormFields::parse("command=setPlayerProfile&name=Zo%C3%AB+B&&avatarUrl=&id=42", error);
  ASSERT_TRUE(fields) << error;
  EXPECT_EQ(fields->at("name"), "Zoë B");
  EXPECT_EQ(fields->at("avatarUrl"), "");
  EXPECT_EQ(fields->size(), 4u);
  for (std::string bad : {"a=%zz", "a=%4", "a=%", "%=1", "a=1&a=2"})
    EXPECT_FALSE(FormFields::parse(bad, error)) << bad;
  std::string many;
  // The loop runs to MAX_FIELDS inclusive, one field too many, and the names differ so that the
  // duplicate rule is not what refuses them.
  for (std::size_t i = 0; i <= FormFields::MAX_FIELDS; ++i) many += "f" + std::to_string(i) + "=1&";
  EXPECT_FALSE(FormFields::parse(many, error));
}

TEST(FormFields, EncodingRoundTripsAnyBytes) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  std::string encoded = FormFields::encode(bytes);
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
            std::string::npos);
  EXPECT_EQ(FormFields::decode(encoded), bytes);
  EXPECT_EQ(FormFields::encode("a b&c=d"), "a%20b%26c%3Dd");
}

}  // namespace
}  // namespace rummy::api
