// The callers' reading of the server's answers, the commands' addresses and forms, and the address setting.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "profile/Constants.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/ServerUrl.h"

namespace rummy {
namespace {

// An answer body and the list it must give. An empty list and nullopt are different results: the
// first is an answer without profiles, the second is no usable answer.
struct ListCase {
  const char* label;
  std::string body;
  std::optional<std::vector<ServerProfile>> expected;  // nullopt: the caller must change nothing
};

// Text that does not parse as JSON gives nullopt, while JSON of an unexpected shape still gives a
// list, if need be an empty one.
TEST(ProfileList, ReadsAnswersTheWayCallersNeed) {
  // The scores probe the number handling. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so it survives only if read as an integer. 1e3 is a floating-point number in JSON and
  // 18446744073709551615 is beyond a signed 64-bit integer, so both read as 0, as does the string
  // "12". The bare 7 is not an object and yields no entry, while an object with unusable members
  // still yields one.
  const std::vector<ListCase> cases = {
      {"failed request: empty body", "", std::nullopt},
      {"not JSON: a proxy's error page", "<html>502 Bad Gateway</html>", std::nullopt},
      {"truncated JSON", R"({"Profiles":{"player":[{"name":"Emma")", std::nullopt},
      {"no Profiles: unknown user", R"({"error":"unknown"})", std::vector<ServerProfile>{}},
      {"no player", R"({"Profiles":{}})", std::vector<ServerProfile>{}},
      {"empty player array", R"({"Profiles":{"player":[]}})", std::vector<ServerProfile>{}},
      {"player is not an array", R"({"Profiles":{"player":{"name":"x"}}})", std::vector<ServerProfile>{}},
      {"Profiles is not an object", R"({"Profiles":[1,2]})", std::vector<ServerProfile>{}},
      {"top level is an array", R"([{"name":"x"}])", std::vector<ServerProfile>{}},
      {"entries in the answer's order",
       R"({"Profiles":{"player":[
           {"name":"Emma","avatarUrl":"http://h/a.png","score":1500,"id":"1001"},
           {"name":"John","avatarUrl":"","score":9007199254740993,"id":"1002"}]}})",
       std::vector<ServerProfile>{{"Emma", "http://h/a.png", 1500, "1001"},
                                  {"John", "", 9007199254740993LL, "1002"}}},
      {"numeric id read as its text, negative score kept",
       R"({"Profiles":{"player":[{"name":"Ann","avatarUrl":"x","score":-20,"id":1234567890123}]}})",
       std::vector<ServerProfile>{{"Ann", "x", -20, "1234567890123"}}},
      {"odd members read as empty, odd entries skipped",
       R"({"Profiles":{"player":[7,{"name":5,"avatarUrl":null,"score":"12","id":true},
           {"name":"Kim","score":1e3,"id":"9"},{"name":"Max","score":18446744073709551615}]}})",
       std::vector<ServerProfile>{{"", "", 0, ""}, {"Kim", "", 0, "9"}, {"Max", "", 0, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto read = readProfileList(c.body);
    // Once this holds, either both sides have a value or neither has, so checking read alone is
    // enough before both are dereferenced below.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.expected);
    }
  }
}

// Values are escaped where the address or the body is put together, so a "&", "=" or "#" inside a
// value cannot start another field or end the query.
TEST(ServerCommands, EncodeEveryValueSoItStaysOneField) {
  const std::string server = "http://127.0.0.1:8080/api/rummy_server.php";
  EXPECT_EQ(getRandomPlayersUrl(server, 1), server + "?command=getRandomPlayers&id=1");
  EXPECT_EQ(getPlayerUrl(server, "10158"), server + "?command=getPlayer&id=10158");
  // An id that tried to add a command or cut the query reaches the server as one odd id.
  EXPECT_EQ(getPlayerUrl(server, "1&command=setPlayerProfile#x y"),
            server + "?command=getPlayer&id=1%26command%3DsetPlayerProfile%23x%20y");

  // The lowest 64-bit score is written as a subtraction because 9223372036854775808 without its
  // sign does not fit a long long literal.
  auto form = setPlayerProfileForm("Ana & Bo=1", "42", "https://p/x.png?a=1", -9223372036854775807LL - 1);
  // The form keeps the raw values; escaping them here as well would make encodeForm escape them
  // twice.
  const platform::FormFields expected = {{"command", "setPlayerProfile"},
                                         {"name", "Ana & Bo=1"},
                                         {"id", "42"},
                                         {"avatarUrl", "https://p/x.png?a=1"},
                                         {"score", "-9223372036854775808"}};
  EXPECT_EQ(form, expected);
  // A space becomes %20 and not "+", and the fields keep the order in which the form lists them.
  EXPECT_EQ(platform::encodeForm(form),
            "command=setPlayerProfile&name=Ana%20%26%20Bo%3D1&id=42&avatarUrl=https%3A%2F%2Fp%2Fx.png%3Fa%3D1"
            "&score=-9223372036854775808");
}

// Each row fills either url or error and leaves the other empty; an empty error marks a setting
// that must be accepted.
struct UrlCase {
  const char* label;
  std::optional<std::string_view> flag;
  const char* environment;
  std::string url;    // expected when accepted
  std::string error;  // a piece of the expected refusal
};

TEST(ServerUrl, FlagThenEnvironmentThenDefault) {
  const std::vector<UrlCase> cases = {
      {"nothing given", std::nullopt, nullptr, "http://127.0.0.1:8080/api/rummy_server.php", ""},
      {"empty values count as not given", "", "", "http://127.0.0.1:8080/api/rummy_server.php", ""},
      {"environment", std::nullopt, "https://cards.example.com/api/rummy_server.php",
       "https://cards.example.com/api/rummy_server.php", ""},
      {"flag wins over environment", "http://10.0.0.5:9000/api/rummy_server.php", "https://other.example/x",
       "http://10.0.0.5:9000/api/rummy_server.php", ""},
      {"bare address gets the API path", "https://cards.example.com", nullptr,
       "https://cards.example.com/api/rummy_server.php", ""},
      {"bare address with slashes", std::nullopt, "http://[::1]:8080//",
       "http://[::1]:8080/api/rummy_server.php", ""},
      {"other path kept", "http://h/game/api.php", nullptr, "http://h/game/api.php", ""},
      {"bad flag refused, even with a good environment", "ftp://h/x", "http://h/", "", "--server-url"},
      {"bad environment refused", std::nullopt, "cards.example.com", "", "RUMMY_SERVER_URL"},
      {"query refused", "http://h/api.php?x=1", nullptr, "", "query"},
      {"credentials refused", std::nullopt, "https://user:secret@h/api.php", "", "credentials"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto setting = resolveServerUrl(c.flag, c.environment);
    // This holds for refusals too: their url must come back empty, so a caller cannot go on with a
    // refused address.
    EXPECT_EQ(setting.url, c.url);
    if (c.error.empty()) {
      EXPECT_TRUE(setting.ok()) << setting.error;
    } else {
      EXPECT_FALSE(setting.ok());
      EXPECT_NE(setting.error.find(c.error), std::string::npos) << setting.error;
      // Only the credentials row contains this word, so that is the row where the check can fail.
      EXPECT_EQ(setting.error.find("secret"), std::string::npos) << "a refused value is never repeated";
    }
  }
}

TEST(ServerUrl, ConstantsStartAtTheDefault) {
  // Passing nullptr explicitly keeps a variable set in the shell that runs the tests out of the
  // comparison.
  EXPECT_EQ(Constants::SERVER_URL, resolveServerUrl(std::nullopt, nullptr).url);
}

// With the second argument left out, the variable is read at the time of the call, so setting and
// unsetting it between two calls changes the result. The test leaves the variable unset.
TEST(ServerUrl, ReadsTheProcessEnvironment) {
  ::setenv(SERVER_URL_ENVIRONMENT, "http://127.0.0.9:1234", 1);
  EXPECT_EQ(resolveServerUrl(std::nullopt).url, "http://127.0.0.9:1234/api/rummy_server.php");
  ::unsetenv(SERVER_URL_ENVIRONMENT);
  EXPECT_EQ(resolveServerUrl(std::nullopt).url, DEFAULT_SERVER_URL);
}

}  // namespace
}  // namespace rummy
